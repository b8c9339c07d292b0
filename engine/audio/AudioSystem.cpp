/*
 * Carries sources' requests to the backend under voice ids and keeps the two in step once a frame.
 * beginFrame moves the backend's clock on, then lateFrame sends what changed in sources that still
 * sound. The destructor, play and lateFrame share each source's voice_ and sentVolume_, so a
 * volume goes out again only when it differs from the last one sent.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// Live sources before the list reaches the heap: every pooled member of a crowded level (zombies, pickups,
// blasts) may carry one, and the list only grows.
constexpr std::size_t kSourceRoom = 512;
}  // namespace

AudioSystem::AudioSystem() : backend_(std::make_unique<NullAudioBackend>()) { sources_.reserve(kSourceRoom); }

AudioSystem::~AudioSystem() {
    // Sources outliving the system (prefab templates) must not reach back into it.
    for (AudioSource* s : sources_) s->voice_ = 0;
}

AudioSystem& AudioSystem::get() { return Engine::current().system<AudioSystem>(); }

void AudioSystem::setBackend(std::unique_ptr<AudioBackend> backend) {
    // Null falls back to the silent backend, so backend_ can be dereferenced everywhere without a
    // check.
    backend_ = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
    backend_->setGlobalVolume(globalVolume_);
}

void AudioSystem::setGlobalVolume(float v) {
    // std::clamp would let a NaN through, since its comparisons with NaN are all false.
    if (std::isnan(v)) return;
    globalVolume_ = std::clamp(v, 0.0f, 1.0f);
    backend_->setGlobalVolume(globalVolume_);
}

void AudioSystem::playClipAtPoint(const AudioClip* clip, glm::vec3 position, float volume) {
    if (clip == nullptr) {
        Log::get().warning("playClipAtPoint: no clip given");
        return;
    }
    get().backend_->playOneShot(*clip, position, std::clamp(volume, 0.0f, 1.0f));
}

void AudioSystem::play(AudioSource& s) {
    // The id is kept for later plays, so a replay restarts the same voice. Ids count from 1,
    // leaving 0 for never played.
    if (s.voice_ == 0) s.voice_ = nextVoice_++;
    // Stored clamped, as lateFrame compares it with a clamped value: a volume of 1.5 is sent as
    // 1.0 and not sent again.
    s.sentVolume_ = std::clamp(s.volume, 0.0f, 1.0f);
    backend_->play(s.voice_, *s.clip, s.sentVolume_, s.loop, s.transform().position());
}

void AudioSystem::stop(AudioSource& s) {
    if (s.voice_ != 0) backend_->stop(s.voice_);
}

bool AudioSystem::isPlaying(const AudioSource& s) const { return s.voice_ != 0 && backend_->isPlaying(s.voice_); }

void AudioSystem::addSource(AudioSource& s) {
    if (std::find(sources_.begin(), sources_.end(), &s) == sources_.end()) sources_.push_back(&s);
}

void AudioSystem::removeSource(AudioSource& s) { sources_.erase(std::remove(sources_.begin(), sources_.end(), &s), sources_.end()); }

void AudioSystem::addListener(AudioListener& l) {
    if (std::find(listeners_.begin(), listeners_.end(), &l) == listeners_.end()) listeners_.push_back(&l);
}

void AudioSystem::removeListener(AudioListener& l) {
    // std::remove keeps the order of the rest, so the front stays the listener that has been live
    // longest.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &l), listeners_.end());
}

void AudioSystem::beginFrame() { backend_->advance(Time::get().unscaledDeltaTime()); }

void AudioSystem::lateFrame() {
    for (AudioSource* s : sources_) {
        // A volume changed while silent is not lost: the next play reads it afresh.
        if (!isPlaying(*s)) continue;
        const float v = std::clamp(s->volume, 0.0f, 1.0f);
        if (v != s->sentVolume_) {
            s->sentVolume_ = v;
            backend_->setVoiceVolume(s->voice_, v);
        }
        backend_->setVoicePosition(s->voice_, s->transform().position());
    }
    if (!listeners_.empty()) backend_->setListenerPosition(listeners_.front()->transform().position());
}

}  // namespace engine
