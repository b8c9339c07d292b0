/*
 * Hands both queries to the current engine's NavWorld, which may first rebuild an outdated
 * navmesh, so one call can be slow.
 */
#include "engine/nav/NavMesh.h"

#include "engine/nav/NavWorld.h"

namespace engine {

bool NavMesh::calculatePath(glm::vec3 from, glm::vec3 to, NavMeshPath& out) {
    return NavWorld::get().calculatePath(from, to, out);
}

bool NavMesh::samplePosition(glm::vec3 position, glm::vec3& hit, float maxDistance) {
    return NavWorld::get().samplePosition(position, hit, maxDistance);
}

}  // namespace engine
