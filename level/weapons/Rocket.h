#pragma once
#include "engine/core/Behaviour.h"

// A fired rocket from the rocket pool. It flies straight ahead, faster by 2 units a second with every
// frame, and goes out at its first collision or 5 seconds after launch. Any deactivation puts it out,
// back into its pool, with an explosion at height 0.
class Rocket : public engine::Behaviour {
    HORDE_TYPE(Rocket)
public:
    engine::Ref<engine::GameObject> Explosion; ///< Explosion template, copied when the pool has none idle. Level data.
    float Range = 7.0f;                       ///< Radius of a pooled explosion [world units, > 0]; set by the gun.
    float curspeed = 2.0f;                    ///< Forward speed [world units / s, >= 0]; 2 again after each flight.

    /// The fuse: ends the flight, which puts the rocket out.
    void DeactivateMe();

    static void describe(engine::Schema<Rocket>& s);

protected:
    void onStart() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void onCollisionEnter(engine::Collider& other) override;
};
