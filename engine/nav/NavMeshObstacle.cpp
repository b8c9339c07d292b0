/*
 * Joins NavWorld on enable and leaves on disable; the world assigns slot_ and polls the fields for
 * changes.
 */
#include "engine/nav/NavMeshObstacle.h"

#include "engine/nav/NavWorld.h"

namespace engine {

void NavMeshObstacle::describe(Schema<NavMeshObstacle>& s) {
    s.inherit<Component>();
    s.field("center", &NavMeshObstacle::center).field("size", &NavMeshObstacle::size).field("carve", &NavMeshObstacle::carve);
}

void NavMeshObstacle::onEnable() { NavWorld::get().addObstacle(*this); }

void NavMeshObstacle::onDisable() {
    // The engine or its world may already be gone at shutdown, so get() is avoided here.
    if (Engine* e = Engine::currentOrNull()) {
        if (NavWorld* w = e->findSystem<NavWorld>()) w->removeObstacle(*this);
    }
}

bool NavMeshObstacle::carved() const {
    // A slot of -1 would index outside the world's records.
    if (slot_ < 0) return false;
    return NavWorld::get().carved(*this);
}

}  // namespace engine
