#pragma once
// Colliders: the shapes physics queries and contact reports see. A collider on an object with no
// Rigidbody, CharacterMover or NavMeshAgent is static (the navmesh is built from static solids).
// `enabled` (the component flag) takes a collider out of every query and report; `isTrigger` makes it
// report entries without blocking.
//
// A collider joins the physics world on onEnable and leaves it on onDisable (it stays known, so turning
// it on again costs no allocation) and for good on onDestroy. The world owns the Bullet side; the
// collider only borrows it through `handle_`. The shape follows the object's world pose and lossy scale;
// the world reads poses and the shape fields whenever any transform has changed since it last looked,
// and at once on `refresh`.
#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace engine {

class Collider : public Component {
public:
    glm::vec3 center{0.0f};    ///< Shape centre in the object's local space [world units].
    bool isTrigger = false;    ///< Reports trigger entries; never blocks, never hit by queries.

    ~Collider() override;

    static constexpr const char* staticTypeName() { return "Collider"; }
    static void describe(Schema<Collider>& s);

    /// The primitive behind a collider in world units, after the object's scale.
    struct Shape {
        enum class Kind { Box, Sphere, Capsule };
        Kind kind = Kind::Box;
        /// Box: half edge lengths. Sphere: radius in x. Capsule (along the local y axis): radius in x,
        /// half the total height (caps included) in y. Every value is at least `kMinExtent`.
        glm::vec3 halfExtents{0.5f};
    };
    /// Smallest half extent a shape is built with [world units]; a zero scale shrinks a shape to this.
    static constexpr float kMinExtent = 1e-4f;

    /// The shape at the object's current lossy scale.
    Shape worldShape() const;
    /// The shape at a given scale (absolute values taken) [per axis of the object].
    Shape shapeAtScale(glm::vec3 scale) const;
    /// World-space axis-aligned bounds of the shape.
    void worldBounds(glm::vec3& min, glm::vec3& max) const;
    /// World position of the shape's centre (`center` carried through the object's transform).
    glm::vec3 worldCenter() const;

    /// The nearest of the object and its parents that carries a Rigidbody, a CharacterMover or a
    /// NavMeshAgent (by type name: navigation is its own module); null when none.
    GameObject* movingBody() const;
    /// No moving body carries it: nothing but code moves it, and it meets only moving colliders.
    bool isStatic() const { return movingBody() == nullptr; }

    /// Makes the world re-read the pose, the shape fields and `isTrigger` now (it also does so at its
    /// next look after any transform changes). Does nothing while the collider is not in the world.
    void refresh();

protected:
    /// The shape in the object's local units, before its scale.
    virtual Shape localShape() const = 0;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    /// The physics world's handle for this collider; owned by the world.
    void* handle_ = nullptr;
    friend class PhysicsWorld;
};

}  // namespace engine
