/*
 * Ties a collider's life cycle to the physics world and works out its size and bounds in world
 * space. Enabling requires a current engine, while disabling, refreshing and destroying do nothing
 * when the engine or its world is gone. Sizes start in the subclass's localShape, pass through
 * shapeAtScale, and reach worldBounds by way of worldShape, where the rotation and centre are
 * added.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
PhysicsWorld* existingWorld() {
    Engine* e = Engine::currentOrNull();
    return e ? e->findSystem<PhysicsWorld>() : nullptr;
}

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

Collider::~Collider() {
    // Normally onDestroy has let go already; this covers a collider freed without one.
    if (handle_) {
        if (PhysicsWorld* w = existingWorld()) w->releaseCollider(*this);
    }
}

void Collider::describe(Schema<Collider>& s) {
    s.inherit<Component>();
    s.field("center", &Collider::center).field("isTrigger", &Collider::isTrigger);
}

void Collider::onEnable() { Engine::current().system<PhysicsWorld>().enableCollider(*this); }

void Collider::onDisable() {
    if (PhysicsWorld* w = existingWorld()) w->disableCollider(*this);
}

void Collider::onDestroy() {
    if (PhysicsWorld* w = existingWorld()) w->releaseCollider(*this);
}

void Collider::refresh() {
    if (!handle_) return;
    if (PhysicsWorld* w = existingWorld()) w->refreshCollider(*this);
}

Collider::Shape Collider::worldShape() const { return shapeAtScale(transform().lossyScale()); }

Collider::Shape Collider::shapeAtScale(glm::vec3 lossyScale) const {
    Shape s = localShape();
    const glm::vec3 scale = glm::abs(lossyScale);
    glm::vec3 h = glm::abs(s.halfExtents);
    switch (s.kind) {
        case Shape::Kind::Box:
            h *= scale;
            break;
        case Shape::Kind::Sphere: {
            // A sphere cannot stretch, so the largest axis scale wins: radius 0.5 at scale (1, 3,
            // 2) becomes 1.5.
            const float r = h.x * std::max({scale.x, scale.y, scale.z});
            h = glm::vec3(r);
            break;
        }
        case Shape::Kind::Capsule: {
            const float r = h.x * std::max(scale.x, scale.z);
            // The half height is held at the radius or more, since the straight part is their
            // difference. Radius 0.5 and height 2 at scale (3, 1, 1) give 1.5 for both, which is a
            // sphere.
            h = glm::vec3(r, std::max(h.y * scale.y, r), r);
            break;
        }
    }
    // NaN and infinite extents fall back to the minimum, as zero ones do.
    for (int i = 0; i < 3; ++i) h[i] = std::max(finiteOr(h[i], kMinExtent), kMinExtent);
    s.halfExtents = h;
    return s;
}

glm::vec3 Collider::worldCenter() const { return transform().transformPoint(center); }

void Collider::worldBounds(glm::vec3& min, glm::vec3& max) const {
    const Shape s = worldShape();
    const glm::vec3 c = worldCenter();
    const glm::mat3 r = glm::mat3_cast(transform().rotation());
    glm::vec3 extent;
    switch (s.kind) {
        case Shape::Kind::Box:
            // Sums each rotated axis's absolute reach: a box with half extents of 1, turned 45
            // degrees about y, reaches about 1.41 along x and z.
            extent = glm::abs(r[0]) * s.halfExtents.x + glm::abs(r[1]) * s.halfExtents.y + glm::abs(r[2]) * s.halfExtents.z;
            break;
        case Shape::Kind::Sphere:
            extent = glm::vec3(s.halfExtents.x);
            break;
        case Shape::Kind::Capsule:
            // Only the straight part depends on rotation; the caps add the radius on every axis.
            extent = glm::abs(r[1]) * (s.halfExtents.y - s.halfExtents.x) + glm::vec3(s.halfExtents.x);
            break;
    }
    min = c - extent;
    max = c + extent;
}

GameObject* Collider::movingBody() const {
    for (Transform* t = &transform(); t; t = t->parent()) {
        GameObject& o = t->gameObject();
        if (o.getComponent<Rigidbody>() || o.getComponent<CharacterMover>() || o.getComponent("NavMeshAgent")) return &o;
    }
    return nullptr;
}

}  // namespace engine
