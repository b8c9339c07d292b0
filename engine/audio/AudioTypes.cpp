/*
 * Registers the audio module's classes in one chained call, so level data can name them.
 */
#include "engine/audio/AudioTypes.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"

namespace engine {

void registerAudioTypes(TypeRegistry& registry) { registry.add<AudioClip>().add<AudioSource>().add<AudioListener>(); }

}  // namespace engine
