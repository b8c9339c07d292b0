#include "apps/common/GameContent.h"

#include "apps/common/EngineTypes.h"
#include "engine/anim/AnimTypes.h"
#include "engine/core/Engine.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/SceneLoader.h"
#include "level/LevelTypes.h"

std::filesystem::path gameContentRoot() { return HORDE_CONTENT_DIR; }

bool installGameContent(engine::Engine& engine, std::string& error) {
    registerEngineTypes();
    registerLevelTypes(engine::TypeRegistry::global());
    engine::AssetRegistry& assets = engine::AssetRegistry::of(engine);
    assets.setContentRoot(gameContentRoot());
    engine::SceneLoader::install(engine);
    return engine::loadAnimatorControllers(assets, assets.contentRoot() / "animators", error);
}
