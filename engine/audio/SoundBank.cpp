/*
 * Bakes the recipes of all registered clips in one pass, logging a failure and carrying on, so
 * that one bad recipe does not cost the other clips their samples.
 */
#include "engine/audio/SoundBank.h"

#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/SoundRecipe.h"
#include "engine/core/Log.h"
#include "engine/data/AssetRegistry.h"

namespace engine {

int SoundBank::install(AssetRegistry& assets) {
    int baked = 0;
    for (Asset* a : assets.all(typeOf<AudioClip>())) {
        auto& clip = static_cast<AudioClip&>(*a);
        if (clip.recipe.empty()) continue;
        std::string error;
        if (SoundRecipe::bake(clip, kRate, error)) ++baked;
        else Log::get().error(error);
    }
    return baked;
}

}  // namespace engine
