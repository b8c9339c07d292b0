/*
 * Registers the box's size and gives the base class half of each edge length.
 */
#include "engine/physics/BoxCollider.h"

namespace engine {

void BoxCollider::describe(Schema<BoxCollider>& s) {
    s.inherit<Collider>();
    s.field("size", &BoxCollider::size);
}

Collider::Shape BoxCollider::localShape() const { return {Shape::Kind::Box, size * 0.5f}; }

}  // namespace engine
