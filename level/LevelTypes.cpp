#include "level/LevelTypes.h"

#include "level/CameraTypes.h"
#include "level/ExplosiveTypes.h"
#include "level/PlayerTypes.h"
#include "level/ZombieTypes.h"
#if __has_include("level/HudTypes.h")
#include "level/HudTypes.h"
#define HORDE_HAS_HUD 1
#endif

void registerLevelTypes(engine::TypeRegistry& r) {
    registerCameraTypes(r);
    registerZombieTypes(r);
    registerPlayerTypes(r);
    registerExplosiveTypes(r);
#ifdef HORDE_HAS_HUD
    registerHudTypes(r);
#endif
}
