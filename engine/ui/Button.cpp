/*
 * Runs the button's event bindings and returns whether they were run, so callers can tell a
 * refused click or press from an accepted one.
 */
#include "engine/ui/Button.h"

namespace engine {

bool Button::click() {
    if (!interactable || !enabled()) return false;
    onClick.invoke();
    return true;
}

bool Button::press() {
    if (!interactable || !enabled()) return false;
    onPress.invoke();
    return true;
}

bool Button::release() {
    // Skipping interactable lets a button that was locked while held still end its press.
    if (!enabled()) return false;
    onRelease.invoke();
    return true;
}

void Button::describe(Schema<Button>& s) {
    s.inherit<Selectable>();
    s.field("onClick", &Button::onClick).field("onPress", &Button::onPress).field("onRelease", &Button::onRelease);
    s.op("click", &Button::click).op("press", &Button::press).op("release", &Button::release);
}

}  // namespace engine
