/*
 * Registers the capsule's fields and turns them into half extents, with half the total height in
 * y.
 */
#include "engine/physics/CapsuleCollider.h"

namespace engine {

void CapsuleCollider::describe(Schema<CapsuleCollider>& s) {
    s.inherit<Collider>();
    s.field("radius", &CapsuleCollider::radius).field("height", &CapsuleCollider::height);
}

Collider::Shape CapsuleCollider::localShape() const {
    return {Shape::Kind::Capsule, glm::vec3(radius, height * 0.5f, radius)};
}

}  // namespace engine
