#include "engine/audio/SdlAudioBackend.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "engine/audio/AudioClip.h"

namespace engine {

// Holds the device's lock while the game thread touches the slot table; nothing without a device.
class SdlAudioBackend::Lock {
public:
    explicit Lock(const SdlAudioBackend& b) : device_(b.device_) { if (device_) SDL_LockAudioDevice(device_); }
    ~Lock() { if (device_) SDL_UnlockAudioDevice(device_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    SDL_AudioDeviceID device_;
};

namespace {
void SDLCALL fill(void* user, Uint8* stream, int bytes) {
    // SDL holds the device lock around the callback, the same lock the game thread takes.
    static_cast<SdlAudioBackend*>(user)->mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

float clampVolume(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

SdlAudioBackend::SdlAudioBackend() = default;

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no sound: cannot start SDL audio: ") + SDL_GetError();
        return nullptr;
    }
    auto backend = std::make_unique<SdlAudioBackend>();
    backend->audioHeld_ = true;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;   // about 12 ms a buffer: short enough that a shot is heard with its flash
    want.callback = fill;
    want.userdata = backend.get();
    SDL_AudioSpec got;
    // No changes allowed: SDL converts our mono floats to whatever the device takes.
    backend->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (backend->device_ == 0) {
        error = std::string("no sound: cannot open the audio device: ") + SDL_GetError();
        return nullptr;   // the destructor lets go of the subsystem
    }
    SDL_PauseAudioDevice(backend->device_, 0);
    return backend;
}

SdlAudioBackend::~SdlAudioBackend() {
    if (device_) SDL_CloseAudioDevice(device_);   // waits for a running callback to return
    if (audioHeld_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SdlAudioBackend::Slot* SdlAudioBackend::findVoice(VoiceId voice) {
    for (Slot& s : slots_) if (s.voice == voice && voice != 0) return &s;
    return nullptr;
}

const SdlAudioBackend::Slot* SdlAudioBackend::findVoice(VoiceId voice) const {
    for (const Slot& s : slots_) if (s.voice == voice && voice != 0) return &s;
    return nullptr;
}

SdlAudioBackend::Slot& SdlAudioBackend::freeSlot() {
    Slot* oldestShot = nullptr;
    Slot* oldest = nullptr;
    for (Slot& s : slots_) {
        if (!s.active) return s;
        if (s.voice == 0 && (!oldestShot || s.started < oldestShot->started)) oldestShot = &s;
        if (!oldest || s.started < oldest->started) oldest = &s;
    }
    // A full table gives up its oldest one-shot first: a source's sound (a looping one above all) is
    // state the game relies on, a one-shot is only an effect.
    return oldestShot ? *oldestShot : *oldest;
}

void SdlAudioBackend::start(Slot& slot, VoiceId voice, const AudioClip& clip, float volume, bool loop) {
    const int rate = clip.sampleRate > 0 ? clip.sampleRate : kSampleRate;
    slot.voice = voice;
    slot.samples = clip.samples.empty() ? nullptr : clip.samples.data();
    slot.sampleCount = clip.samples.size();
    slot.step = static_cast<double>(rate) / kSampleRate;
    slot.position = 0.0;
    slot.end = slot.samples ? static_cast<double>(slot.sampleCount) : std::round(static_cast<double>(clip.duration()) * rate);
    slot.volume = clampVolume(volume);
    slot.loop = loop;
    slot.started = ++starts_;
    slot.active = slot.end > 0.0;
}

void SdlAudioBackend::play(VoiceId voice, const AudioClip& clip, float volume, bool loop, glm::vec3) {
    Lock lock(*this);
    Slot* slot = findVoice(voice);
    start(slot ? *slot : freeSlot(), voice, clip, volume, loop);
}

void SdlAudioBackend::stop(VoiceId voice) {
    Lock lock(*this);
    if (Slot* slot = findVoice(voice)) slot->active = false;
}

bool SdlAudioBackend::isPlaying(VoiceId voice) const {
    Lock lock(*this);
    const Slot* slot = findVoice(voice);
    return slot && slot->active;
}

void SdlAudioBackend::setVoiceVolume(VoiceId voice, float volume) {
    Lock lock(*this);
    if (Slot* slot = findVoice(voice)) slot->volume = clampVolume(volume);
}

void SdlAudioBackend::playOneShot(const AudioClip& clip, glm::vec3, float volume) {
    Lock lock(*this);
    start(freeSlot(), 0, clip, volume, false);
}

void SdlAudioBackend::setGlobalVolume(float volume) {
    Lock lock(*this);
    globalVolume_ = clampVolume(volume);
}

void SdlAudioBackend::setMixLevel(float level) {
    Lock lock(*this);
    mixLevel_ = clampVolume(level);
}

int SdlAudioBackend::soundingCount() const {
    Lock lock(*this);
    return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.active; }));
}

void SdlAudioBackend::mix(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + frames, 0.0f);
    for (Slot& s : slots_) {
        if (!s.active) continue;
        const float gain = s.volume * globalVolume_ * mixLevel_;
        for (int i = 0; i < frames; ++i) {
            if (s.samples && gain > 0.0f) {
                const auto at = static_cast<std::uint64_t>(s.position);
                const float frac = static_cast<float>(s.position - static_cast<double>(at));
                const float a = s.samples[at];
                // The last sample of a looping clip leads back into its first.
                const std::uint64_t nextAt = at + 1 < s.sampleCount ? at + 1 : (s.loop ? 0 : at);
                out[i] += (a + (s.samples[nextAt] - a) * frac) * gain;
            }
            s.position += s.step;
            if (s.position >= s.end) {
                if (!s.loop) { s.active = false; break; }
                s.position = std::fmod(s.position, s.end);
            }
        }
    }
    for (int i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
