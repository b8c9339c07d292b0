#include "engine/ui/Button.h"

namespace engine {

bool Button::click() {
    if (!interactable || !enabled()) return false;
    onClick.invoke();
    return true;
}

void Button::describe(Schema<Button>& s) {
    s.inherit<Selectable>();
    s.field("onClick", &Button::onClick);
    s.op("click", &Button::click);
}

}  // namespace engine
