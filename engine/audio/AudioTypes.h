#pragma once
// The audio module's reflected types.
#include "engine/core/TypeInfo.h"

namespace engine {

/// Adds AudioClip, AudioSource and AudioListener, so level data can name them.
void registerAudioTypes(TypeRegistry& registry);

}  // namespace engine
