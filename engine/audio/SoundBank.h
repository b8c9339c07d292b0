#pragma once
// The game's sounds are made at start-up from small recipes (SoundRecipe.h) instead of shipped as
// recordings: the asset files define each clip with its length and recipe (content/assets/sounds.json),
// and `install` turns every recipe into samples at the rate the device mixes at, so that no clip needs
// resampling. A clip without a recipe is left as it is.
namespace engine {

class AssetRegistry;

class SoundBank {
public:
    static constexpr int kRate = 44100;   ///< [Hz] what the device mixes at

    /// Gives every clip of `assets` that has a recipe its samples, for the clip's own length; the number
    /// of clips baked. A recipe that cannot be baked is logged with the clip's name and leaves it silent.
    static int install(AssetRegistry& assets);
};

}  // namespace engine
