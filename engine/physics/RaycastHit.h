#pragma once
#include <glm/vec3.hpp>

namespace engine {

class Collider;

/// What a ray met first.
struct RaycastHit {
    glm::vec3 point{0.0f};        ///< Where the ray met the surface [world space].
    glm::vec3 normal{0.0f};       ///< Unit surface normal there, facing the ray's origin side.
    float distance = 0.0f;        ///< From the ray's origin to `point` [world units].
    Collider* collider = nullptr; ///< The collider hit; null after a miss.
};

}  // namespace engine
