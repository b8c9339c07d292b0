#pragma once
// The game's sound device: SDL's audio output, mono at 44.1 kHz (SDL converts to what the device takes).
// Voices and one-shots sit in a fixed table of `kVoices` slots that the device's callback mixes, each
// scaled by its volume and everything by the global volume, then clipped to [-1, 1]. The game thread
// changes the table under SDL's device lock, briefly; the callback never allocates or waits on anything
// else. Positions are taken and ignored: the arena fits on one screen, so every sound is heard at its
// own level wherever it plays.
//
// A clip with samples plays them, resampled linearly when its rate differs; a clip with only a length
// plays silence for that long, so sources still start, sound and end as the level expects.
//
// Borrows the clips it plays (the asset registry owns them and outlives the backend); owns the device.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {

class SdlAudioBackend : public AudioBackend {
public:
    /// Sounds heard at once; one more replaces the oldest one-shot (the oldest sound when none is one).
    static constexpr int kVoices = 64;
    static constexpr int kSampleRate = 44100;   ///< [Hz]

    /// Opens the default output device and starts it; null with SDL's reason in `error` when there is
    /// none (the game then goes on silent with the null backend).
    static std::unique_ptr<SdlAudioBackend> open(std::string& error);

    /// A backend with no device: nothing plays by itself, `mix` is driven by the caller (tests).
    SdlAudioBackend();
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    void play(VoiceId voice, const AudioClip& clip, float volume, bool loop, glm::vec3 position) override;
    void stop(VoiceId voice) override;
    bool isPlaying(VoiceId voice) const override;
    void setVoiceVolume(VoiceId voice, float volume) override;
    void playOneShot(const AudioClip& clip, glm::vec3 position, float volume) override;
    void setGlobalVolume(float volume) override;

    /// The level the whole mix is played at, under the global (listener) volume, so that the loudest
    /// moments a game makes stay below clipping [0, 1; 1 at start]. The game sets it once for its bank.
    void setMixLevel(float level);
    float mixLevel() const { return mixLevel_; }

    /// Mixes the next `frames` samples of every sounding voice into `out` (overwritten) [mono, -1..1].
    /// The device's callback; public so that it can be driven without a device.
    void mix(float* out, int frames);

    /// Whether a device is open and playing.
    bool hasDevice() const { return device_ != 0; }
    /// Slots sounding now (sources and one-shots).
    int soundingCount() const;

private:
    struct Slot {
        VoiceId voice = 0;             ///< 0 for a one-shot.
        const float* samples = nullptr;
        std::uint64_t sampleCount = 0;
        double step = 1.0;             ///< Clip samples per output sample.
        double position = 0.0;         ///< Play position [clip samples].
        double end = 0.0;              ///< Length [clip samples]; a clip without samples plays silence this long.
        float volume = 1.0f;
        bool loop = false;
        bool active = false;
        std::uint64_t started = 0;     ///< Order of starting, to find the oldest one-shot.
    };

    class Lock;
    Slot* findVoice(VoiceId voice);
    const Slot* findVoice(VoiceId voice) const;
    Slot& freeSlot();
    void start(Slot& slot, VoiceId voice, const AudioClip& clip, float volume, bool loop);

    std::uint32_t device_ = 0;                ///< SDL's device id; 0 without a device.
    bool audioHeld_ = false;
    std::array<Slot, kVoices> slots_{};
    float globalVolume_ = 1.0f;
    float mixLevel_ = 1.0f;
    std::uint64_t starts_ = 0;
};

}  // namespace engine
