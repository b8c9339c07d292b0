/*
 * Registers the two navigation components through chained add calls on the caller's registry.
 */
#include "engine/nav/NavTypes.h"

#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"

namespace engine {

void registerNavTypes(TypeRegistry& registry) { registry.add<NavMeshAgent>().add<NavMeshObstacle>(); }

}  // namespace engine
