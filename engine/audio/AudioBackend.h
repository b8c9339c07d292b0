#pragma once
// What the audio system needs from a sound device. A voice is one AudioSource's playback, named by an
// id the system hands out; one-shots belong to no source and cannot be stopped. Backends see real
// (unscaled) time: sound goes on while the game is paused.
#include <cstdint>

#include <glm/vec3.hpp>

namespace engine {

class AudioClip;

using VoiceId = std::uint64_t;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    /// Starts the voice from the clip's beginning, replacing whatever it played. `volume` [0, 1].
    virtual void play(VoiceId voice, const AudioClip& clip, float volume, bool loop, glm::vec3 position) = 0;
    virtual void stop(VoiceId voice) = 0;
    /// Sounding: started, not stopped, and (unless looping) not yet at the clip's end.
    virtual bool isPlaying(VoiceId voice) const = 0;
    virtual void setVoiceVolume(VoiceId voice, float volume) = 0;
    /// Where a sounding voice's source is now (for spatial backends).
    virtual void setVoicePosition(VoiceId /*voice*/, glm::vec3 /*position*/) {}
    /// Plays the clip once at a world position, on no source.
    virtual void playOneShot(const AudioClip& clip, glm::vec3 position, float volume) = 0;
    /// Scales everything heard [0, 1].
    virtual void setGlobalVolume(float volume) = 0;
    virtual void setListenerPosition(glm::vec3 /*position*/) {}
    /// Real time since the last call [s]; once a frame, before the behaviours run.
    virtual void advance(double /*seconds*/) {}
};

}  // namespace engine
