/*
 * Two button operations drive one helper over two object lists, each giving the lists opposite
 * states.
 */
#include "frontend/fadeOutObjects.h"

namespace {

void setAll(const std::vector<engine::Ref<engine::GameObject>>& objects, bool active) {
    for (engine::GameObject* o : objects) {
        // Empty references are skipped. An object in both lists keeps the second call's state: on
        // after `HideObjects`, off after `ShowObjects`.
        if (o) o->setActive(active);
    }
}

}  // namespace

void fadeOutObjects::describe(engine::Schema<fadeOutObjects>& s) {
    s.inherit<engine::Behaviour>();
    s.field("ObjectsToHide", &fadeOutObjects::ObjectsToHide).field("ObjectsToShow", &fadeOutObjects::ObjectsToShow);
    s.op("HideObjects", &fadeOutObjects::HideObjects).op("ShowObjects", &fadeOutObjects::ShowObjects);
}

void fadeOutObjects::HideObjects() {
    setAll(ObjectsToHide, false);
    setAll(ObjectsToShow, true);
}

void fadeOutObjects::ShowObjects() {
    setAll(ObjectsToHide, true);
    setAll(ObjectsToShow, false);
}
