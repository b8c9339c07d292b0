/*
 * Fills the global type registry with the types of the seven engine modules, once per process.
 */
#include "apps/common/EngineTypes.h"

#include <mutex>

#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/data/DataTypes.h"
#include "engine/core/TypeInfo.h"
#include "engine/nav/NavTypes.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UiTypes.h"

void registerEngineTypes() {
    static std::once_flag once;
    // A second thread calling meanwhile waits here until the first has finished, so no caller goes
    // on with a half-filled registry.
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
