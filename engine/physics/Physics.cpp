/*
 * Forwards static queries to the current engine's physics world, looked up on each call, so an
 * engine must be current.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

bool Physics::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, RaycastHit& hit) {
    return Engine::current().system<PhysicsWorld>().raycast(origin, direction, maxDistance, hit);
}

bool Physics::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance) {
    // The closest hit is still worked out; only its details are dropped.
    RaycastHit ignored;
    return raycast(origin, direction, maxDistance, ignored);
}

std::vector<Collider*> Physics::overlapSphere(glm::vec3 center, float radius) {
    std::vector<Collider*> out;
    // Shares the filling overload, so both forms return the same colliders.
    overlapSphere(center, radius, out);
    return out;
}

std::size_t Physics::overlapSphere(glm::vec3 center, float radius, std::vector<Collider*>& out) {
    return Engine::current().system<PhysicsWorld>().overlapSphere(center, radius, out);
}

}  // namespace engine
