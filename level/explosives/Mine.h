#pragma once
#include "engine/core/Behaviour.h"

// A placed mine from the mine pool. Only a zombie touching its trigger sets it off; it has no timer. Any
// deactivation puts it out, back into its pool, with an explosion.
class Mine : public engine::Behaviour {
    HORDE_TYPE(Mine)
public:
    engine::Ref<engine::GameObject> Explosion; ///< Explosion template, copied when the pool has none idle. Level data.
    float Range = 7.0f;                       ///< Radius given to its explosion [world units, > 0]; set by the placer.

    static void describe(engine::Schema<Mine>& s);

protected:
    void onStart() override;
    void onEnable() override;
    void onDisable() override;
    void onTriggerEnter(engine::Collider& other) override;
};
