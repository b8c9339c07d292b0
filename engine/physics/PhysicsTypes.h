#pragma once

namespace engine {

class TypeRegistry;

/// Adds the physics components (colliders, Rigidbody, CharacterMover) so level data can name them.
void registerPhysicsTypes(TypeRegistry& registry);

}  // namespace engine
