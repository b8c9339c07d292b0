/*
 * Keeps each event system's selected control as a raw pointer and lists the systems in the
 * engine's UiRegistry from construction to destruction, so that a dying Selectable can have itself
 * dropped through forget.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRegistry.h"

namespace engine {

std::vector<EventSystem*>& EventSystem::instances() {
    if (UiRegistry* r = UiRegistry::current()) return r->eventSystems;
    static std::vector<EventSystem*> none;   // no engine: nothing to find
    none.clear();
    return none;
}

EventSystem::EventSystem() : registry_(UiRegistry::current()) {
    if (registry_) registry_->eventSystems.push_back(this);
}

EventSystem::~EventSystem() {
    // Uses the registry remembered at construction, so the entry leaves the list it joined
    // whichever engine is current by then.
    if (registry_) std::erase(registry_->eventSystems, this);
}

EventSystem* EventSystem::current() {
    for (EventSystem* es : instances()) {
        // Disabled systems stay listed, so an earlier one that is enabled again takes precedence
        // over later ones.
        if (es->isActiveAndEnabled()) return es;
    }
    return nullptr;
}

GameObject* EventSystem::currentSelected() const { return selected_ ? &selected_->gameObject() : nullptr; }

void EventSystem::setSelected(GameObject* object) {
    if (object == nullptr) {
        selected_ = nullptr;
        return;
    }
    Selectable* s = object->getComponent<Selectable>();
    if (s == nullptr) {
        Log::get().warning("EventSystem: " + object->path() + " carries no Button, Slider or InputField to select; selection cleared");
    }
    // Also reached with null after the warning, which is what clears the old selection.
    selected_ = s;
}

void EventSystem::forget(const Selectable& s) {
    for (EventSystem* es : instances()) {
        if (es->selected_ == &s) es->selected_ = nullptr;
    }
}

void EventSystem::onStart() {
    // Without a firstSelected, a selection made before the start is kept.
    if (firstSelected != nullptr) setSelected(firstSelected);
}

void EventSystem::describe(Schema<EventSystem>& s) {
    s.inherit<Component>();
    s.field("firstSelected", &EventSystem::firstSelected);
}

}  // namespace engine
