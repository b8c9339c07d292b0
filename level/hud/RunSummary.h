#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

// The run in numbers on the game-over and pause screen, beside its combo and score: the wave reached, the
// time survived, the kills and the credits earned, written on `Summary` each time the screen opens from
// the RunStats on the object named "HUD". Nothing is written while no such HUD is found (the screen's
// opening at load comes before the HUD).
class RunSummary : public engine::Behaviour {
    HORDE_TYPE(RunSummary)
public:
    engine::Ref<engine::GameObject> Summary;   ///< Carries the Text written. Level data.

    static void describe(engine::Schema<RunSummary>& s);

protected:
    void onLoad() override;
    void onEnable() override;
};
