#pragma once
// The reflected types of the data module that level data may name.
namespace engine {

class TypeRegistry;

/// Registers Probe (the behaviour for trying level data). SceneLoader::install calls it.
void registerDataTypes(TypeRegistry& registry);

}  // namespace engine
