#pragma once
#include "engine/core/Behaviour.h"

// Shows the integer stored under "game1_balance" in the text on its own object when `Refresh` is called.
// Nothing in the game writes that key, so it reads 0 unless the store was given one.
class RefreshBalance : public engine::Behaviour {
    HORDE_TYPE(RefreshBalance)
public:
    void Refresh();

    static void describe(engine::Schema<RefreshBalance>& s);
};
