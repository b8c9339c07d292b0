/*
 * Adds Probe to the type registry its caller passes in.
 */
#include "engine/data/DataTypes.h"

#include "engine/data/Probe.h"
#include "engine/core/TypeInfo.h"

namespace engine {

void registerDataTypes(TypeRegistry& registry) { registry.add<Probe>(); }

}  // namespace engine
