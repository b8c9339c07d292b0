#pragma once
// The backend of tests and horde-sim: no device, no mixing. It keeps each voice's clip length and play
// position, so a voice stops sounding when its clip has played through, and it records one-shots and
// the global volume so callers can check what would have been heard. Voices and one-shots live in flat
// lists that keep their storage, so a long run plays sounds without touching the heap once warm.
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

class NullAudioBackend : public AudioBackend {
public:
    struct OneShot { std::string clip; glm::vec3 position; float volume; };

    /// The one-shot list takes its full room at once: a long run's first few hundred sounds do not grow it.
    NullAudioBackend() {
        oneShots_.reserve(kKeptOneShots);
        voices_.reserve(kVoiceRoom);
    }

    void play(VoiceId voice, const AudioClip& clip, float volume, bool loop, glm::vec3 position) override;
    void stop(VoiceId voice) override;
    bool isPlaying(VoiceId voice) const override;
    void setVoiceVolume(VoiceId voice, float volume) override;
    void playOneShot(const AudioClip& clip, glm::vec3 position, float volume) override;
    void setGlobalVolume(float volume) override { globalVolume_ = volume; }
    void advance(double seconds) override;

    /// Play position of a sounding voice [s]; 0 for a silent one.
    double position(VoiceId voice) const;
    float voiceVolume(VoiceId voice) const;                       ///< [0, 1]; 0 for an unknown voice.
    /// The latest one-shots, oldest first (at most kKeptOneShots of them).
    const std::vector<OneShot>& oneShots() const { return oneShots_; }
    static constexpr std::size_t kKeptOneShots = 256;
    /// Voices sounding at once before the list reaches the heap (a blast silencing a crowd plays many).
    static constexpr std::size_t kVoiceRoom = 1024;
    float globalVolume() const { return globalVolume_; }
    std::size_t voicesStarted() const { return started_; }        ///< Calls of play since made.

private:
    struct Voice { double length = 0.0; double position = 0.0; float volume = 1.0f; bool loop = false; };
    Voice* find(VoiceId voice);
    const Voice* find(VoiceId voice) const;
    void erase(VoiceId voice);

    std::vector<std::pair<VoiceId, Voice>> voices_;   ///< Only sounding voices, in no order.
    std::vector<OneShot> oneShots_;
    float globalVolume_ = 1.0f;
    std::size_t started_ = 0;
};

}  // namespace engine
