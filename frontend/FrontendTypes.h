#pragma once
#include "engine/core/TypeInfo.h"

/// Every behaviour of the front end (the menu and its screens), for level data to name.
void registerFrontendTypes(engine::TypeRegistry& r);
