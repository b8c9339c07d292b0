/*
 * Adds seven behaviours to the registry it is given, in one chain of calls on the same expression.
 */
#include "level/ExplosiveTypes.h"

#include "level/Barrel.h"
#include "level/Barrier.h"
#include "level/Explosion.h"
#include "level/Granade.h"
#include "level/Mine.h"
#include "level/PickUp.h"
#include "level/Rocket.h"

void registerExplosiveTypes(engine::TypeRegistry& r) {
    r.add<Explosion>().add<Granade>().add<Mine>().add<Rocket>().add<Barrel>().add<Barrier>().add<PickUp>();
}
