#pragma once
#include "engine/data/TypeInfo.h"

/// The zombie behaviours: ZombieSpawner and enemyAi.
void registerZombieTypes(engine::TypeRegistry& r);
