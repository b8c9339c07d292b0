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
/// order; stops at the first broken file with a message naming it. A missing folder holds no controllers.
bool loadAnimatorControllers(AssetRegistry& assets, const std::filesystem::path& folder, std::string& error);

}  // namespace engine
