#pragma once

namespace engine {

class TypeRegistry;

/// Registers the UI components so level data can name them.
void registerUiTypes(TypeRegistry& registry);

}  // namespace engine
