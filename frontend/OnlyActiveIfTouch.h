#pragma once
#include "engine/core/Behaviour.h"

// Keeps its object (an on-screen control, a touch hint) only on a touch device: a television device
// switches it off at start.
class OnlyActiveIfTouch : public engine::Behaviour {
    HORDE_TYPE(OnlyActiveIfTouch)
public:
    static void describe(engine::Schema<OnlyActiveIfTouch>& s);

protected:
    void onStart() override;
};
