/*
 * Registers the two reflected animation types and fills the asset registry with one controller per
 * JSON file of a folder, going on past broken files and joining their messages into one text.
 */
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
    // A folder that exists but cannot be opened sets ec and gives an empty walk; this test keeps
    // it from passing as a folder without controllers.
    if (ec) { error = folder.string() + ": " + ec.message(); return false; }
    // Directory order is unspecified, so sorting keeps the order of registration and of the
    // messages the same between runs.
    std::sort(files.begin(), files.end());
    // A broken file costs only its own controller: the others load, and the message names each broken one.
    std::string faults;
    for (const auto& file : files) {
        std::string why;
        auto controller = AnimatorController::fromFile(file, why);
        if (!controller) {
            faults += (faults.empty() ? "" : "\n") + why;
            continue;
        }
        assets.add(std::move(controller));
    }
    error = faults;
    return faults.empty();
}

}  // namespace engine
