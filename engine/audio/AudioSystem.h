#pragma once
// Sound for the engine: hands out voices to AudioSources, plays one-shots at a point, keeps the global
// volume and tells the backend the listener's position. Sound runs on real time: at the start of each
// frame the backend advances by the frame's unscaled length, so a clip played while the game is paused
// still ends on time. At the end of each frame the volumes and positions of sounding sources go to the
// backend. Owns its backend (the null one until the app sets another); borrows sources and listeners.
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Engine.h"

namespace engine {

class AudioClip;
class AudioSource;
class AudioListener;

class AudioSystem : public EngineSystem {
public:
    AudioSystem();
    ~AudioSystem() override;

    /// The system of the current engine.
    static AudioSystem& get();

    /// Replaces the backend; voices of the old one are gone. Set it before anything plays.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }
    const AudioBackend& backend() const { return *backend_; }

    float globalVolume() const { return globalVolume_; }   ///< [0, 1]; 1 at start.
    void setGlobalVolume(float v);                          ///< Clamped to [0, 1]; a NaN is ignored.

    /// Plays `clip` once at `position` with `volume` [0, 1], on the current engine; no source needed.
    static void playClipAtPoint(const AudioClip* clip, glm::vec3 position, float volume = 1.0f);

    void beginFrame() override;
    void lateFrame() override;

private:
    friend class AudioSource;
    friend class AudioListener;
    void play(AudioSource& s);
    void stop(AudioSource& s);
    bool isPlaying(const AudioSource& s) const;
    void addSource(AudioSource& s);
    void removeSource(AudioSource& s);
    void addListener(AudioListener& l);
    void removeListener(AudioListener& l);

    std::unique_ptr<AudioBackend> backend_;
    float globalVolume_ = 1.0f;
    VoiceId nextVoice_ = 1;
    std::vector<AudioSource*> sources_;       ///< Live sources.
    std::vector<AudioListener*> listeners_;   ///< Live listeners, in the order they went live.
};

}  // namespace engine
