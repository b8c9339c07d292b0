#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
}

// Readies a panel for the device each time it is switched on: a television device's selection goes to
// `DefaultStartButton`; on a touch device the event dispatcher forgets its first-selected object and the
// buttons below the dispatcher's object leave pad navigation.
class SetHightlight : public engine::Behaviour {
    HORDE_TYPE(SetHightlight)
public:
    engine::Ref<engine::Button> DefaultStartButton;   ///< Selected on a television device. Level data.

    static void describe(engine::Schema<SetHightlight>& s);

protected:
    void onEnable() override;
};
