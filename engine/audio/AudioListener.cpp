/*
 * Keeps a listener on the audio system's list while it is enabled, and forwards the static volume
 * calls to that system.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"

namespace engine {

// Tolerates having no current engine, which onDisable does not.
AudioListener::~AudioListener() {
    if (Engine* e = Engine::currentOrNull()) {
        if (AudioSystem* s = e->findSystem<AudioSystem>()) s->removeListener(*this);
    }
}

float AudioListener::volume() { return AudioSystem::get().globalVolume(); }
void AudioListener::setVolume(float v) { AudioSystem::get().setGlobalVolume(v); }

void AudioListener::onEnable() { AudioSystem::get().addListener(*this); }

void AudioListener::onDisable() {
    if (AudioSystem* s = Engine::current().findSystem<AudioSystem>()) s->removeListener(*this);
}

}  // namespace engine
