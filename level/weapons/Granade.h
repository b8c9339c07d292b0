#pragma once
#include "engine/core/Behaviour.h"

// A thrown grenade from the grenade pool. Activation pushes it once along its forward direction and lights
// a 5-second fuse; it has no contact fuse. Any deactivation puts it out, back into its pool, with an
// explosion.
class Granade : public engine::Behaviour {
    HORDE_TYPE(Granade)
public:
    engine::Ref<engine::GameObject> Explosion; ///< Explosion template, copied when the pool has none idle. Level data.
    float Range = 7.0f;                       ///< Radius given to its explosion [world units, > 0]; set by the thrower.

    /// The fuse: deactivates the grenade, which goes out.
    void DeactivateMe();

    static void describe(engine::Schema<Granade>& s);

protected:
    void onStart() override;
    void onEnable() override;
    void onDisable() override;
};
