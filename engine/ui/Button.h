#pragma once
#include "engine/data/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

// A control that runs its click bindings when pressed (by a pointer, the pad's submit, or code).
class Button : public Selectable {
    HORDE_TYPE(Button)
public:
    Event onClick;   ///< Operations run by a click, in order. Level data.

    /// Runs `onClick` when the button is interactable and its component enabled; true when it ran.
    bool click();

    static void describe(Schema<Button>& s);
};

}  // namespace engine
