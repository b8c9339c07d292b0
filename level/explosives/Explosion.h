#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"

namespace engine {
class Collider;
}

// An area blast from the explosion pool: on activation it shakes the main camera, damages every zombie,
// barrier, barrel and the character within `Range` once, and returns to its pool 1.5 seconds later. A
// barrel caught by it goes out inside the blast and sets off its own explosion from the same pool, so a
// row of barrels goes up within one call chain.
class Explosion : public engine::Behaviour {
    HORDE_TYPE(Explosion)
public:
    int Damage = 10;        ///< Dealt to each zombie, barrier and barrel collider in range [hit points, >= 0].
    float Range = 7.0f;     ///< Radius of the blast [world units, > 0]; set by the explosive that uses it.

    /// Damages what the sphere of `Range` finds, once per collider, then schedules `DeactivateMe`.
    void AreaDamageEnemies();
    /// Returns the explosion to its pool.
    void DeactivateMe();

    /// The explosion an explosive going out sets off at the pose of `item`: the first inactive member of
    /// the pool tagged "ExplosionPool", 2 units ahead at height 0, with `Range`; failing that a copy of
    /// `templ` at the item's own x and z, height 0 (giving the template `Range` first when
    /// `rangeOnTemplate`). Nothing while a scene unloads. Null when no explosion was set off.
    static engine::GameObject* setOff(const engine::GameObject& item, engine::GameObject* templ, float range,
                                      bool rangeOnTemplate);

    static void describe(engine::Schema<Explosion>& s);

protected:
    void onStart() override;
    void onEnable() override;
};
