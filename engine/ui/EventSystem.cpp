#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Selectable.h"

namespace engine {

std::vector<EventSystem*>& EventSystem::instances() {
    thread_local std::vector<EventSystem*> list;   // per thread, like the engine
    return list;
}

EventSystem::EventSystem() { instances().push_back(this); }

EventSystem::~EventSystem() { std::erase(instances(), this); }

EventSystem* EventSystem::current() {
    for (EventSystem* es : instances()) {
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
    selected_ = s;
}

void EventSystem::forget(const Selectable& s) {
    for (EventSystem* es : instances()) {
        if (es->selected_ == &s) es->selected_ = nullptr;
    }
}

void EventSystem::onStart() {
    if (firstSelected != nullptr) setSelected(firstSelected);
}

void EventSystem::describe(Schema<EventSystem>& s) {
    s.inherit<Component>();
    s.field("firstSelected", &EventSystem::firstSelected);
}

}  // namespace engine
