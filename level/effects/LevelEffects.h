#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Behaviour.h"

namespace engine {
class Material;
class Random;
class Texture;
}  // namespace engine

// What the level's cosmetic effects share, on the level's "Effects" object: the player's settings that
// shape them (flashes and light pulses, the colour-blind-safe palette), read once when the level loads,
// and the random stream they draw from. Effects only show what play did: they never change a rule, a
// timing or a collider, and draw from the render system's random stream for effects, never from the
// game's, so a seeded run plays out the same with every setting.
//
// The safe palette recolours shared materials (beasts, pickups) for the level's length: each entry of
// `paletteMaterials` takes the colour of the same entry in `safeColors` and, where `safeTextures` names
// one, that texture; each gets its own back when the level goes. It is laid on at the start, after the
// level's own start-up has dressed the materials (the spawner gives beasts the level's skin). Borrows the
// materials and textures from the asset registry.
class LevelEffects : public engine::Behaviour {
    HORDE_TYPE(LevelEffects)
public:
    static constexpr std::uint32_t kEffectsSeed = 0x5eed;   ///< The effects stream at each level's load.
    std::vector<engine::Material*> paletteMaterials;   ///< Recoloured by the safe palette. Level data.
    std::vector<glm::vec4> safeColors;                 ///< Their colours in it [RGBA 0..1], one each. Level data.
    std::vector<engine::Texture*> safeTextures;        ///< Their textures in it (null: their own), one each. Level data.

    /// Whether flashes and light pulses show (the player's setting, as the level loaded).
    bool flashes() const { return flashes_; }
    /// Whether the colour-blind-safe palette is on.
    bool safePalette() const { return safePalette_; }
    /// The random stream of cosmetic effects (apart from play's).
    static engine::Random& random();
    /// The level's effects, or null when the level has none (an effect then shows in its plain form).
    static LevelEffects* find();

    static void describe(engine::Schema<LevelEffects>& s);

protected:
    void onLoad() override;
    void onStart() override;
    void onDestroy() override;

private:
    void restorePalette();

    bool flashes_ = true;
    bool safePalette_ = false;
    std::vector<glm::vec4> original_;   ///< The recoloured materials' own colours, while recoloured.
    std::vector<engine::Texture*> originalTextures_;
};
