#pragma once
#include "engine/data/TypeInfo.h"

/// The camera behaviours: SmoothFollow, ShakeCamera, smoothFollowWithBumper.
void registerCameraTypes(engine::TypeRegistry& r);
