#pragma once
#include "engine/core/TypeInfo.h"

/// Every behaviour of level play, for level data to name.
void registerLevelTypes(engine::TypeRegistry& r);
