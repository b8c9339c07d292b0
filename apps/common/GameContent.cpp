#include "apps/common/GameContent.h"

#include "apps/common/EngineTypes.h"
#include "engine/anim/AnimTypes.h"
#include "engine/core/Engine.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/SceneLoader.h"
#include "level/LevelTypes.h"

bool installGameContent(engine::Engine& engine, std::string& error) {
    registerEngineTypes();
    registerLevelTypes(engine::TypeRegistry::global());
    engine::SceneLoader::install(engine);
    return engine::loadAnimatorControllers(engine.assets(), engine.assets().contentRoot() / "animators", error);
}
