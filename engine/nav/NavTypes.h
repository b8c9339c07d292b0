#pragma once

namespace engine {

class TypeRegistry;

/// Registers NavMeshAgent and NavMeshObstacle so that level data can name them.
void registerNavTypes(TypeRegistry& registry);

}  // namespace engine
