#pragma once
// Colliders: the shapes physics queries and contact reports see. A collider on an object with no
// Rigidbody, CharacterMover or NavMeshAgent is static (the navmesh is built from static solids).
// `enabled` (the component flag) takes a collider out of every query and report; `isTrigger` makes it
// report entries without blocking.
#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace engine {

class Collider : public Component {
public:
    glm::vec3 center{0.0f};    ///< Shape centre in the object's local space [world units].
    bool isTrigger = false;    ///< Reports trigger entries; never blocks, never hit by queries.

    static constexpr const char* staticTypeName() { return "Collider"; }
    static void describe(Schema<Collider>& s);

    /// World-space axis-aligned bounds of the shape.
    void worldBounds(glm::vec3& min, glm::vec3& max) const;

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    /// The physics world's handle for this collider; owned by the world.
    void* handle_ = nullptr;
    friend class PhysicsWorld;
};

}  // namespace engine
