#pragma once
#include "engine/data/TypeInfo.h"

/// The HUD and the game-over and pause screen: ButtonController and GameOverScreen.
void registerHudTypes(engine::TypeRegistry& r);
