#pragma once
// The game's sounds, made at start-up from small recipes instead of shipped as recordings: each is a few
// oscillators and filtered noise under an envelope, deterministic (fixed noise seeds), mono, peaking at
// 0.8 and fading to silence at its end so that nothing clicks.
//
//   PistolShot     the shot: a noise crack over a falling thump
//   EmptyClick     the empty gun: two dry clicks
//   WeaponSwitch   a weapon change: a metallic slide and catch
//   PlayerHurt     the character hurt: a short falling grunt
//   ZombieDeath    a zombie's death: a long low groan
//   PickupCollect  a pickup taken: a rising three-note chime
//   ExplosionBoom  an explosion: a crack and a long rumble
//   BuildThud      a barrel or barrier set down: a dull knock
//   RockThrow      a rock or grenade thrown: a whoosh
//   UiClick        a UI button: a short tick
//
// `install` puts them into the asset registry under those names, so level data refers to them like any
// clip. A clip that the asset files already define keeps its length (the level data's) and gains samples
// of that length; the others are added with the recipe's own length.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AssetRegistry;

class SoundBank {
public:
    /// The names of every sound, in the order above.
    static const std::vector<std::string>& names();
    /// The recipe's own length of a sound [s]; 0 for an unknown name.
    static float defaultLength(std::string_view name);
    /// The samples of `name`, `seconds` long [s, > 0; the recipe's own length when <= 0] at `rate`
    /// [Hz, > 0]; empty for an unknown name.
    static std::vector<float> synthesise(std::string_view name, float seconds = 0.0f, int rate = 44100);
    /// Gives every sound its samples in `assets` (see above); the number of clips added (not already
    /// defined by the asset files).
    static int install(AssetRegistry& assets);
};

}  // namespace engine
