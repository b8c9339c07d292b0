/*
 * Turns a component's life into calls on the audio system, which hands out the voice and talks to
 * the backend. Enabling registers the source before it may play; disabling and destruction both
 * stop the voice and then drop the registration. Starting needs a live system, while stopping and
 * asking do without one.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
AudioSystem* systemOrNull() {
    Engine* e = Engine::currentOrNull();
    return e ? e->findSystem<AudioSystem>() : nullptr;
}
}  // namespace

AudioSource::~AudioSource() {
    if (AudioSystem* s = systemOrNull()) {
        s->stop(*this);
        s->removeSource(*this);
    }
}

void AudioSource::describe(Schema<AudioSource>& s) {
    s.inherit<Component>();
    s.field("clip", &AudioSource::clip).field("volume", &AudioSource::volume).field("loop", &AudioSource::loop)
     .field("playOnAwake", &AudioSource::playOnAwake);
    s.op("play", &AudioSource::play).op("stop", &AudioSource::stop);
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) {
        Log::get().warning("AudioSource on " + gameObject().path() + " cannot play while inactive or disabled");
        return;
    }
    if (clip == nullptr) {
        Log::get().warning("AudioSource on " + gameObject().path() + " has no clip to play");
        return;
    }
    AudioSystem::get().play(*this);
}

void AudioSource::stop() {
    if (AudioSystem* s = systemOrNull()) s->stop(*this);
}

bool AudioSource::isPlaying() const {
    const AudioSystem* s = systemOrNull();
    return s && s->isPlaying(*this);
}

void AudioSource::onEnable() {
    AudioSystem::get().addSource(*this);
    // Tests the clip first, so that enabling a source without one does not log play's warning.
    if (playOnAwake && clip != nullptr) play();
}

void AudioSource::onDisable() {
    if (AudioSystem* s = systemOrNull()) {
        // The voice id stays with the source, so a later play reuses it.
        s->stop(*this);
        s->removeSource(*this);
    }
}

}  // namespace engine
