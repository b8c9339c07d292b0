#pragma once
#include "engine/data/TypeInfo.h"

/// The player's behaviours: MainCharacterController and gunScript.
void registerPlayerTypes(engine::TypeRegistry& r);
