#pragma once
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

// A control that runs its click bindings when pressed (by a pointer, the pad's submit, or code). A
// pointer also reports the press itself and its end, for controls held down (a fire button).
class Button : public Selectable {
    HORDE_TYPE(Button)
public:
    Event onClick;     ///< Operations run by a click, in order. Level data.
    Event onPress;     ///< Operations run when a pointer goes down on the button. Level data.
    Event onRelease;   ///< Operations run when that pointer goes up, wherever it is. Level data.

    /// Runs `onClick` when the button is interactable and its component enabled; true when it ran.
    bool click();
    /// Runs `onPress` under the same condition; true when it ran.
    bool press();
    /// Runs `onRelease` (a press that began must end, so only the component's enabled flag counts).
    bool release();

    static void describe(Schema<Button>& s);
};

}  // namespace engine
