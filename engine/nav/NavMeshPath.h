#pragma once
// The answer of a path query: how far it got and the corners to walk through.
#include <vector>

#include <glm/vec3.hpp>

namespace engine {

enum class NavMeshPathStatus : int {
    PathComplete = 0,   ///< The path ends at the target.
    PathPartial = 1,    ///< The target cannot be reached; the path ends at the reachable point nearest to it.
    PathInvalid = 2,    ///< No path: the start or the target is off the navmesh, or there is no navmesh.
};

class NavMeshPath {
public:
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    /// Start, turning points and end of the path, in walking order [world units]; empty when invalid.
    /// Reusing one path object keeps its storage, so repeated queries do not touch the heap.
    std::vector<glm::vec3> corners;

    /// Sum of the straight legs between the corners [world units]; 0 when there are fewer than two.
    float length() const;
    void clear() { status = NavMeshPathStatus::PathInvalid; corners.clear(); }
};

}  // namespace engine
