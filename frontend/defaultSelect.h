#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
}

// Gives the selection to `DefaultButton` each time its object is switched on, on every device.
class defaultSelect : public engine::Behaviour {
    HORDE_TYPE(defaultSelect)
public:
    engine::Ref<engine::Button> DefaultButton;   ///< Selected on activation. Level data.

    static void describe(engine::Schema<defaultSelect>& s);

protected:
    void onEnable() override;
};
