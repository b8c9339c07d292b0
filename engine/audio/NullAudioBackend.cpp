/*
 * Simulates playback by arithmetic alone: a voice sounds exactly as long as it has an entry in a
 * flat list. Playing adds or overwrites the entry, advancing moves its position on, and stopping
 * or reaching the end removes it. One-shots are only recorded and never become voices.
 */
#include "engine/audio/NullAudioBackend.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"

namespace engine {

NullAudioBackend::Voice* NullAudioBackend::find(VoiceId voice) {
    for (auto& [id, v] : voices_) if (id == voice) return &v;
    return nullptr;
}

const NullAudioBackend::Voice* NullAudioBackend::find(VoiceId voice) const {
    for (const auto& [id, v] : voices_) if (id == voice) return &v;
    return nullptr;
}

void NullAudioBackend::erase(VoiceId voice) {
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        if (voices_[i].first == voice) {
            // The last entry fills the gap, so nothing else moves; pointers from an earlier find
            // may then name another voice.
            voices_[i] = voices_.back();
            voices_.pop_back();
            return;
        }
    }
}

void NullAudioBackend::play(VoiceId voice, const AudioClip& clip, float volume, bool loop, glm::vec3) {
    // Counts restarts and clips without length too.
    ++started_;
    const double length = clip.duration();
    // A clip without length has nothing to play; a device would end it at once too.
    if (length <= 0.0) { erase(voice); return; }
    // Overwriting in place sends the position back to 0 and keeps one entry per id.
    if (Voice* v = find(voice)) *v = Voice{length, 0.0, volume, loop};
    else voices_.emplace_back(voice, Voice{length, 0.0, volume, loop});
}

void NullAudioBackend::stop(VoiceId voice) { erase(voice); }

bool NullAudioBackend::isPlaying(VoiceId voice) const { return find(voice) != nullptr; }

void NullAudioBackend::setVoiceVolume(VoiceId voice, float volume) {
    if (Voice* v = find(voice)) v->volume = volume;
}

void NullAudioBackend::playOneShot(const AudioClip& clip, glm::vec3 position, float volume) {
    if (oneShots_.size() < kKeptOneShots) {
        oneShots_.push_back({clip.name(), position, volume});
        return;
    }
    // Full: the oldest entry's storage takes the newest, so the list keeps its size and its strings.
    std::rotate(oneShots_.begin(), oneShots_.begin() + 1, oneShots_.end());
    // After the rotation the oldest entry is at the back: a, b, c has become b, c, a, and a is
    // overwritten.
    OneShot& last = oneShots_.back();
    last.clip.assign(clip.name());
    last.position = position;
    last.volume = volume;
}

void NullAudioBackend::advance(double seconds) {
    for (std::size_t i = 0; i < voices_.size();) {
        Voice& v = voices_[i].second;
        v.position += seconds;
        if (v.position >= v.length) {
            if (!v.loop) {
                voices_[i] = voices_.back();
                voices_.pop_back();
                // Leaves i alone, since the entry just moved in from the back has not been
                // advanced yet.
                continue;
            }
            // The remainder copes with steps longer than the clip: at 1.5 s of a 2 s loop, a step
            // of 5 s gives 6.5, which wraps to 0.5.
            v.position = std::fmod(v.position, v.length);
        }
        ++i;
    }
}

double NullAudioBackend::position(VoiceId voice) const {
    const Voice* v = find(voice);
    return v ? v->position : 0.0;
}

float NullAudioBackend::voiceVolume(VoiceId voice) const {
    const Voice* v = find(voice);
    return v ? v->volume : 0.0f;
}

}  // namespace engine
