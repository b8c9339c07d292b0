#pragma once
#include "engine/core/TypeInfo.h"

/// Every behaviour of the account screen, for level data to name.
void registerAccountTypes(engine::TypeRegistry& r);
