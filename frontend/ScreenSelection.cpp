/*
 * Moves or clears the UI selection for the overlay screens, with the button lookup by name built
 * on top of the plain `select`.
 */
#include "frontend/ScreenSelection.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"

namespace screens {

namespace {

// Recurses through the whole subtree, `o` itself included, and tests every component, so several
// buttons on one object are all covered.
void noNavigationBelow(engine::GameObject& o) {
    for (const auto& c : o.components()) {
        if (auto* b = dynamic_cast<engine::Button*>(c.get())) b->navigation = engine::Selectable::Navigation::None;
    }
    engine::Transform& t = o.transform();
    for (std::size_t i = 0; i < t.childCount(); ++i) noNavigationBelow(t.child(i)->gameObject());
}

}  // namespace

void select(engine::Button* button) {
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es) return;
    if (!button) {
        es->clearSelection();
        return;
    }
    es->setSelected(&button->gameObject());
}

bool selectNamed(const char* name) {
    engine::GameObject* o = engine::GameObject::find(name);
    engine::Button* b = o ? o->getComponent<engine::Button>() : nullptr;
    // Returns before `select`, because passing it null would clear the present selection.
    if (!b) return false;
    select(b);
    return true;
}

void touchMode(engine::GameObject& root) {
    if (engine::GameObject* o = engine::GameObject::find("EventSystem")) {
        if (auto* es = o->getComponent<engine::EventSystem>()) {
            // Both are reset: the remembered first object as well as the current selection.
            es->firstSelected = nullptr;
            es->clearSelection();
        }
    } else {
        engine::Log::get().warning(root.path() + ": no scene object \"EventSystem\" to clear");
    }
    // Runs even when no "EventSystem" object was found.
    noNavigationBelow(root);
}

}  // namespace screens
