#include "level/LevelTypes.h"

#include "level/CameraTypes.h"
#include "level/ExplosiveTypes.h"
#include "level/HudTypes.h"
#include "level/PlayerTypes.h"
#include "level/ZombieTypes.h"

void registerLevelTypes(engine::TypeRegistry& r) {
    registerCameraTypes(r);
    registerZombieTypes(r);
    registerPlayerTypes(r);
    registerExplosiveTypes(r);
    registerHudTypes(r);
}
