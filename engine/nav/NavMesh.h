#pragma once
// Path queries on the navmesh of the current engine, without moving anything. The navmesh is the one
// `NavWorld` built from the loaded scenes; carving obstacles change the answers once the tiles they touch
// are rebuilt (within a few frames of the change).
#include <glm/vec3.hpp>

#include "engine/nav/NavMeshPath.h"

namespace engine {

class NavMesh {
public:
    /// Plans a path from `from` to `to`. `out.status` is PathComplete when the target is reached,
    /// PathPartial when the path stops at the reachable point nearest to the target (a sealed room, a
    /// target inside a carved obstacle), PathInvalid when either point is off the navmesh (no navmesh
    /// within NavWorld's `queryExtents` of it). Returns true for a complete or partial path.
    static bool calculatePath(glm::vec3 from, glm::vec3 to, NavMeshPath& out);

    /// The navmesh point nearest to `position` within `maxDistance` [world units, > 0]; false when there
    /// is none (then `hit` is left as it was).
    static bool samplePosition(glm::vec3 position, glm::vec3& hit, float maxDistance);
};

}  // namespace engine
