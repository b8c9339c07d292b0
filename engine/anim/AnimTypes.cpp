#include "engine/anim/AnimTypes.h"

#include <algorithm>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/data/AssetRegistry.h"

namespace engine {

void registerAnimTypes(TypeRegistry& registry) { registry.add<AnimatorController>().add<Animator>(); }

bool loadAnimatorControllers(AssetRegistry& assets, const std::filesystem::path& folder, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return true;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    }
    if (ec) { error = folder.string() + ": " + ec.message(); return false; }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        auto controller = AnimatorController::fromFile(file, error);
        if (!controller) return false;
        assets.add(std::move(controller));
    }
    return true;
}

}  // namespace engine
