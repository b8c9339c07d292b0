#pragma once
// A sound played from a scene object: one voice that plays `clip` from its start on `play`, until
// `stop`, the clip's end (unless looping), or the source being switched off. With `playOnAwake` it
// starts each time it becomes active and enabled. Borrows the clip from the asset registry.
#include "engine/audio/AudioBackend.h"
#include "engine/core/Component.h"

namespace engine {

class AudioClip;

class AudioSource : public Component {
    HORDE_TYPE(AudioSource)
public:
    AudioClip* clip = nullptr;     ///< What `play` plays. Level data.
    float volume = 1.0f;           ///< [0, 1]; a change applies to a playing voice by the end of the frame.
    bool loop = false;             ///< Plays again from the start at the clip's end, until stopped.
    bool playOnAwake = true;       ///< Starts playing whenever the source becomes active and enabled.

    ~AudioSource() override;

    /// Plays `clip` from its start (restarting a sounding voice). Refused, with a log line, while the
    /// source is inactive or disabled or without a clip.
    void play();
    void stop();
    /// Sounding now: played, not stopped, not switched off, and not past the clip's end unless looping.
    bool isPlaying() const;
    /// The backend's id of this source's voice; 0 until first played.
    VoiceId voice() const { return voice_; }

    static void describe(Schema<AudioSource>& s);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class AudioSystem;
    VoiceId voice_ = 0;            ///< 0 until first played.
    float sentVolume_ = 1.0f;      ///< The volume the backend has for the voice.
};

}  // namespace engine
