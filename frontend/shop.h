#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
}

// The shop overlay, on the root object "ShopScreen" of the scene "Shop", loaded on top of the menu. This
// game sells nothing for money: the shop tells how credits are earned and grants the rewards the level
// data binds to `PurchaseSuccsess` (the daily free reward calls it too). On a television device it gives
// the selection to `DefaultStartButton` and, on leaving, back to the menu's "Play" (or "Equip"); on a
// touch device it clears the selection and takes its buttons out of pad navigation.
class shop : public engine::Behaviour {
    HORDE_TYPE(shop)
public:
    /// Selected on a television device at start, and after every reward. Level data.
    engine::Ref<engine::Button> DefaultStartButton;

    /// Hands the selection back to the menu (television only) and unloads "Shop".
    void Exit();
    /// Adds `Reward` credits to the wallet [may be any int32; the wallet stops at its limits].
    void PurchaseSuccsess(int Reward);

    static void describe(engine::Schema<shop>& s);

protected:
    void onStart() override;
};
