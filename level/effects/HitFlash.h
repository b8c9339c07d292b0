#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioClip;
class Renderer;
}  // namespace engine

class enemyAi;
class FloorDecals;
class LevelEffects;

// What a zombie shows when it takes damage, beside its own zombie behaviour: its whole body flashes and
// the flash fades over `flashSeconds`, a splash of blood marks the floor under it (a bigger one when the
// hit kills), and `hitSound` plays where it stands. It watches the zombie's health rather than being told,
// so the zombie's rules stay as they are: any fall of health between two frames is a hit. With flashes
// off in the player's settings the flash is a dim red instead of a bright one.
//
// Each glow walks the renderers under its object as they are then, so a model that changes its parts
// between lives is still covered and a pooled zombie's first life takes nothing from the heap. Borrows
// them and the clip.
class HitFlash : public engine::Behaviour {
    HORDE_TYPE(HitFlash)
public:
    float flashSeconds = 0.16f;                     ///< [s of game time, > 0]. Level data.
    glm::vec3 flashColor{1.0f, 0.85f, 0.7f};        ///< Added to the body at the hit [linear RGB]. Level data.
    glm::vec3 softColor{0.35f, 0.02f, 0.0f};        ///< The same with flashes off [linear RGB]. Level data.
    float bloodSize = 2.2f;                         ///< A hit's mark [world units]. Level data.
    float deathBloodSize = 3.2f;                    ///< The mark of the killing hit [world units]. Level data.
    engine::AudioClip* hitSound = nullptr;          ///< Played at each hit that does not kill. Level data.

    /// Time since the last hit [s of game time]; large when there was none in this life.
    float sinceHit() const { return since_; }

    static void describe(engine::Schema<HitFlash>& s);

protected:
    void onEnable() override;
    void onStart() override;
    void lateUpdate() override;

private:
    static void glowTree(engine::GameObject& o, glm::vec3 emission);
    void glow(glm::vec3 emission);

    engine::Ref<enemyAi> zombie_;
    engine::Ref<LevelEffects> effects_;
    engine::Ref<FloorDecals> decals_;
    float lastHealth_ = 0.0f;
    float since_ = 1e9f;
    bool glowing_ = false;
};
