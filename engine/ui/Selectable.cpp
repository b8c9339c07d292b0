#include "engine/ui/Selectable.h"

#include <algorithm>

#include "engine/ui/EventSystem.h"
#include "engine/ui/UiRegistry.h"

namespace engine {

namespace {
std::vector<Selectable*>& activeList() {
    if (UiRegistry* r = UiRegistry::current()) return r->selectables;
    static std::vector<Selectable*> none;   // no engine: nothing live
    none.clear();
    return none;
}
}  // namespace

Selectable::~Selectable() {
    // A selection must never outlive its control, whether or not the control ever ran.
    EventSystem::forget(*this);
    if (registry_) std::erase(registry_->selectables, this);
}

bool Selectable::isSelected() const {
    const EventSystem* es = EventSystem::current();
    return es != nullptr && es->currentSelectable() == this;
}

glm::vec4 Selectable::stateColor() const {
    if (!interactable) return disabledColor;
    if (pressed_) return pressedColor;
    // A control outside navigation is selected as a mark for code only; the pad cannot act on it, so
    // showing it as the pad's target would mislead.
    if (navigation != Navigation::None && isSelected()) return selectedColor;
    return normalColor;
}

const std::vector<Selectable*>& Selectable::allActive() { return activeList(); }

void Selectable::onEnable() {
    registry_ = UiRegistry::current();
    if (registry_) registry_->selectables.push_back(this);
}

void Selectable::onDisable() {
    pressed_ = false;
    if (registry_) std::erase(registry_->selectables, this);
}

void Selectable::describe(Schema<Selectable>& s) {
    s.inherit<Component>();
    s.field("interactable", &Selectable::interactable).field("navigation", &Selectable::navigation)
     .field("normalColor", &Selectable::normalColor).field("selectedColor", &Selectable::selectedColor)
     .field("pressedColor", &Selectable::pressedColor).field("disabledColor", &Selectable::disabledColor);
}

}  // namespace engine
