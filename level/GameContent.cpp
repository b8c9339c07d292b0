#include "level/GameContent.h"

#include <mutex>
#include <system_error>

#include "account/AccountTypes.h"
#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/DataTypes.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/nav/NavTypes.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UiTypes.h"
#include "frontend/FrontendTypes.h"
#include "level/LevelTypes.h"
#include "services/Deployment.h"

namespace {

// The one place that names every engine module whose behaviours and assets level data may use.
void registerEngineTypes() {
    static std::once_flag once;
    // A second caller on another thread waits here until the first registration is complete, so
    // neither goes on with a half-filled registry.
    std::call_once(once, [] {
        engine::TypeRegistry& registry = engine::TypeRegistry::global();
        engine::registerDataTypes(registry);
        engine::registerPhysicsTypes(registry);
        engine::registerNavTypes(registry);
        engine::registerAnimTypes(registry);
        engine::registerAudioTypes(registry);
        engine::registerRenderTypes(registry);
        engine::registerUiTypes(registry);
    });
}

}  // namespace

std::vector<std::filesystem::path> gameContentCandidates() {
    std::vector<std::filesystem::path> folders;
    // An installed program keeps its content in <prefix>/share/horde beside its <prefix>/bin; the build
    // tree's programs fall back to the source folder the build named.
    std::error_code failed;
    // The error code overload reports a failed read without throwing, and the list then holds just
    // the build's folder.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    // For a program at /opt/game/bin/horde this gives /opt/game/share/horde. The path is tidied as
    // text only, so the folder need not exist yet.
    if (!failed && !self.empty()) folders.push_back((self.parent_path() / ".." / "share" / "horde").lexically_normal());
    folders.emplace_back(HORDE_CONTENT_DIR);
    return folders;
}

std::filesystem::path gameContentRoot() {
    const std::vector<std::filesystem::path> folders = gameContentCandidates();
    for (const std::filesystem::path& folder : folders) {
        std::error_code failed;
        // A candidate that cannot be examined counts as unsuitable and the search moves on,
        // because this overload returns false on an error.
        if (std::filesystem::is_directory(folder / "scenes", failed)) return folder;
    }
    return {};
}

std::string gameContentMissing() {
    std::string text = "no content folder (one with scenes/) found; tried";
    // The separator turns into a comma after the first folder, so two folders read "tried A, B".
    const char* separator = " ";
    for (const std::filesystem::path& folder : gameContentCandidates()) {
        text += separator + folder.string();
        separator = ", ";
    }
    return text;
}

bool installGameContent(engine::Engine& engine, std::string& error) {
    const std::filesystem::path root = gameContentRoot();
    if (root.empty()) {
        registerEngineTypes();
        error = gameContentMissing();
        return false;
    }
    return installGameContent(engine, root, error);
}

bool installGameContent(engine::Engine& engine, const std::filesystem::path& root, std::string& error) {
    registerEngineTypes();
    // The type registry and the deployment settings are the process's: engines on several threads (replays
    // verified side by side) fill them once, one at a time.
    static std::mutex processWide;
    std::string deployment;
    bool deploymentOk = true;
    {
        std::lock_guard<std::mutex> lock(processWide);
        static bool registered = false;
        if (!registered) {
            registerLevelTypes(engine::TypeRegistry::global());
            registerFrontendTypes(engine::TypeRegistry::global());
            registerAccountTypes(engine::TypeRegistry::global());
            registered = true;
        }
        deploymentOk = services::Deployment::load(root / "deployment.json", deployment);
    }
    engine::AssetRegistry& assets = engine::AssetRegistry::of(engine);
    assets.setContentRoot(root);
    // The systems play leans on exist from the start, in one order: made on first use instead, a level
    // loaded first in an engine (a replay) would find no navigation at its load, build it later and
    // step its systems in another order than the same level loaded after the menu.
    engine.system<engine::Input>();
    engine.system<engine::PhysicsWorld>();
    engine.system<engine::NavWorld>();
    engine::SceneLoader::install(engine);
    // A broken animator file leaves the others and the deployment settings in place; both faults are told.
    std::string animators;
    const bool animatorsOk = engine::loadAnimatorControllers(assets, assets.contentRoot() / "animators", animators);
    error = animators + (animators.empty() || deployment.empty() ? "" : "\n") + deployment;
    return animatorsOk && deploymentOk;
}
