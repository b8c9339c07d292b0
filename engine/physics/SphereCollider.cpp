/*
 * Describes a sphere collider by its radius, which fills all three half extents of the shape.
 */
#include "engine/physics/SphereCollider.h"

namespace engine {

void SphereCollider::describe(Schema<SphereCollider>& s) {
    s.inherit<Collider>();
    s.field("radius", &SphereCollider::radius);
}

Collider::Shape SphereCollider::localShape() const { return {Shape::Kind::Sphere, glm::vec3(radius)}; }

}  // namespace engine
