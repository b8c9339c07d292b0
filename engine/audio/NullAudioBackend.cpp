#include "engine/audio/NullAudioBackend.h"

#include <cmath>

#include "engine/audio/AudioClip.h"

namespace engine {

void NullAudioBackend::play(VoiceId voice, const AudioClip& clip, float volume, bool loop, glm::vec3) {
    ++started_;
    const double length = clip.duration();
    // A clip without length has nothing to play; a device would end it at once too.
    if (length <= 0.0) { voices_.erase(voice); return; }
    voices_[voice] = Voice{length, 0.0, volume, loop};
}

void NullAudioBackend::stop(VoiceId voice) { voices_.erase(voice); }

bool NullAudioBackend::isPlaying(VoiceId voice) const { return voices_.count(voice) != 0; }

void NullAudioBackend::setVoiceVolume(VoiceId voice, float volume) {
    auto it = voices_.find(voice);
    if (it != voices_.end()) it->second.volume = volume;
}

void NullAudioBackend::playOneShot(const AudioClip& clip, glm::vec3 position, float volume) {
    oneShots_.push_back({clip.name(), position, volume});
}

void NullAudioBackend::advance(double seconds) {
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        v.position += seconds;
        if (v.position >= v.length) {
            if (!v.loop) { it = voices_.erase(it); continue; }
            v.position = std::fmod(v.position, v.length);
        }
        ++it;
    }
}

double NullAudioBackend::position(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0.0 : it->second.position;
}

float NullAudioBackend::voiceVolume(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0.0f : it->second.volume;
}

}  // namespace engine
