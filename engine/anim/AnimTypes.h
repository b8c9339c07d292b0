#pragma once
// The animation module's reflected types and its content loader.
#include <filesystem>
#include <string>

#include "engine/core/TypeInfo.h"

namespace engine {

class AssetRegistry;

/// Adds Animator and AnimatorController, so level data can name them.
void registerAnimTypes(TypeRegistry& registry);

/// Adds every controller defined in `folder` (content/animators/*.json) to the registry, in file-name
/// order. A broken file is skipped: the others are still added, and the answer is false with a message
/// naming each broken file once. A missing folder holds no controllers.
bool loadAnimatorControllers(AssetRegistry& assets, const std::filesystem::path& folder, std::string& error);

}  // namespace engine
