#pragma once
#include "engine/data/TypeInfo.h"

/// The explosives and placeables and the pickups: Explosion, Granade, Mine, Rocket, Barrel, Barrier, PickUp.
void registerExplosiveTypes(engine::TypeRegistry& r);
