/*
 * Adds the player controller and gun behaviours to the given registry.
 */
#include "level/PlayerTypes.h"

#include "level/MainCharacterController.h"
#include "level/gunScript.h"

void registerPlayerTypes(engine::TypeRegistry& r) {
    r.add<MainCharacterController>().add<gunScript>();
}
