/*
 * Adds the spawner and enemy behaviours to the given registry.
 */
#include "level/ZombieTypes.h"

#include "level/ZombieSpawner.h"
#include "level/enemyAi.h"

void registerZombieTypes(engine::TypeRegistry& r) {
    r.add<ZombieSpawner>().add<enemyAi>();
}
