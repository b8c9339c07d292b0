/*
 * Turns a pointer's press, drag and release into two input axes. A press within reach sets the
 * held flag, drags are ignored without it, and feed records each deflection and sends it to Input.
 */
#include "engine/ui/OnScreenStick.h"

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"

namespace engine {

glm::vec2 OnScreenStick::center() const {
    if (const RectTransform* rt = getComponent<RectTransform>()) return rt->canvasRect().center();
    const glm::vec3 p = transform().position();
    return {p.x, p.y};
}

bool OnScreenStick::pointerDown(glm::vec2 pos) {
    // Rejecting a zero, negative or NaN radius here protects the division in pointerDrag.
    if (!isActiveAndEnabled() || !(radius > 0.0f)) return false;
    if (glm::length(pos - center()) > radius) return false;
    held_ = true;
    // Needs held_ already set; it feeds the deflection at once, without waiting for a move.
    pointerDrag(pos);
    return true;
}

void OnScreenStick::pointerDrag(glm::vec2 pos) {
    if (!held_) return;
    glm::vec2 v = (pos - center()) / radius;
    const float len = glm::length(v);
    // With radius 100, an offset of (300, 400) becomes (3, 4), length 5, and is cut to (0.6, 0.8).
    if (len > 1.0f) v /= len;
    feed(v);
}

void OnScreenStick::pointerUp() {
    if (!held_) return;
    held_ = false;
    feed(glm::vec2(0.0f));
}

void OnScreenStick::onDisable() {
    // Hidden mid-drag (a pause screen opening), the stick must not leave the character walking.
    pointerUp();
}

void OnScreenStick::feed(glm::vec2 v) {
    value_ = v;
    Input& input = Input::get();
    input.setAxis("Horizontal", v.x, AxisSource::Stick);
    input.setAxis("Vertical", v.y, AxisSource::Stick);
}

void OnScreenStick::describe(Schema<OnScreenStick>& s) {
    s.inherit<Component>();
    s.field("radius", &OnScreenStick::radius);
}

}  // namespace engine
