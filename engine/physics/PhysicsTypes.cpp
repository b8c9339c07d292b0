/*
 * Registers the collider types, Rigidbody and CharacterMover with the registry it is given,
 * through chained add calls, and keeps no state of its own.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/core/TypeInfo.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

void registerPhysicsTypes(TypeRegistry& registry) {
    registry.add<Collider>().add<BoxCollider>().add<SphereCollider>().add<CapsuleCollider>();
    registry.add<Rigidbody>().add<CharacterMover>();
}

}  // namespace engine
