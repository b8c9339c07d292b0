/*
 * Registers the types that level data may name, then installs scene loading and reads the animator
 * controllers and deployment settings from the content folder.
 */
#include "apps/common/GameContent.h"

#include "apps/common/EngineTypes.h"
#include "engine/anim/AnimTypes.h"
#include "engine/core/Engine.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/SceneLoader.h"
#include "frontend/FrontendTypes.h"
#include "level/LevelTypes.h"
#include "services/Deployment.h"

bool installGameContent(engine::Engine& engine, std::string& error) {
    registerEngineTypes();
    registerLevelTypes(engine::TypeRegistry::global());
    registerFrontendTypes(engine::TypeRegistry::global());
    engine::SceneLoader::install(engine);
    // A failure here skips the deployment settings, but the types and scene loader are already in
    // place.
    if (!engine::loadAnimatorControllers(engine.assets(), engine.assets().contentRoot() / "animators", error)) return false;
    return services::Deployment::load(engine.assets().contentRoot() / "deployment.json", error);
}
