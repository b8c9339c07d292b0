#pragma once

namespace engine {

class TypeRegistry;

/// Registers the render assets and components so level data can name them.
void registerRenderTypes(TypeRegistry& registry);

}  // namespace engine
