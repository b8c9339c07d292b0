/*
 * Adds the two HUD behaviours to the registry passed in.
 */
#include "level/HudTypes.h"

#include "level/ButtonController.h"
#include "level/GameOverScreen.h"

void registerHudTypes(engine::TypeRegistry& r) {
    r.add<ButtonController>().add<GameOverScreen>();
}
