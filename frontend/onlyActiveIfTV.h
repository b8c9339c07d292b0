#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

// Keeps its object (a pad hint, a pad-only button) only on a television device; on a touch device it
// switches itself off at start and shows `ActiveWhenThisIsInactive` in its place.
class onlyActiveIfTV : public engine::Behaviour {
    HORDE_TYPE(onlyActiveIfTV)
public:
    engine::Ref<engine::GameObject> ActiveWhenThisIsInactive;   ///< Shown instead on touch; optional. Level data.

    static void describe(engine::Schema<onlyActiveIfTV>& s);

protected:
    void onStart() override;
};
