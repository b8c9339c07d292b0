#pragma once
// Queries on the current engine's physics world. They see solid, enabled colliders on active objects at
// the poses their transforms have right now; triggers and disabled colliders are never found. A ray that
// starts inside a collider does not hit that collider.
#include <vector>

#include <glm/vec3.hpp>

#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;

class Physics {
public:
    /// Longest ray a query follows [world units]; longer ones are cut to it.
    static constexpr float kMaxRayDistance = 100000.0f;

    /// The closest hit along `direction` (any length but zero) within `maxDistance` [world units, > 0].
    /// On a miss `hit` is reset and false comes back.
    static bool raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, RaycastHit& hit);
    /// Whether anything is hit at all.
    static bool raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance);

    /// Every collider touching the sphere, one entry per collider (an object with two colliders that
    /// both touch appears twice) [radius in world units, > 0].
    static std::vector<Collider*> overlapSphere(glm::vec3 center, float radius);
    /// The same into `out` (cleared first), without allocating once `out` has grown; returns the count.
    static std::size_t overlapSphere(glm::vec3 center, float radius, std::vector<Collider*>& out);
};

}  // namespace engine
