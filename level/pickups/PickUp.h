#pragma once
#include <string>

#include "engine/core/Behaviour.h"

// A pickup a dying zombie drops ("Ammo", "Health" or "Credit"), from the pool tagged with its type
// followed by "Pool". It waits on the ground for 20 seconds and gives its effect when the player walks
// into it; zombies and everything else pass over it.
class PickUp : public engine::Behaviour {
    HORDE_TYPE(PickUp)
public:
    std::string pickupType;   ///< "Ammo", "Health" or "Credit": its in-use name and pool. Level data.

    /// Returns the uncollected pickup to its pool; scheduled 20 seconds after activation.
    void TimeOut();

    static void describe(engine::Schema<PickUp>& s);

protected:
    void onStart() override;
    void onEnable() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    /// Gives the effect of `pickupType` to `player`; other types give nothing.
    void apply(engine::GameObject& player);
};
