/*
 * Describes a character's upright capsule as a collider and passes each move to the physics world,
 * which works out the motion.
 */
#include "engine/physics/CharacterMover.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

void CharacterMover::describe(Schema<CharacterMover>& s) {
    s.inherit<Collider>();
    s.field("radius", &CharacterMover::radius).field("height", &CharacterMover::height).field("skinWidth", &CharacterMover::skinWidth);
}

Collider::Shape CharacterMover::localShape() const {
    // The height includes the caps, so the defaults give half extents of (0.5, 1, 0.5).
    return {Shape::Kind::Capsule, glm::vec3(radius, height * 0.5f, radius)};
}

CollisionFlags CharacterMover::move(glm::vec3 displacement) {
    if (!isActiveAndEnabled()) return CollisionFlags::None;
    return Engine::current().system<PhysicsWorld>().moveCharacter(*this, displacement);
}

}  // namespace engine
