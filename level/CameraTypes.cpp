/*
 * Adds the three camera types to the caller's registry in one chain.
 */
#include "level/CameraTypes.h"

#include "level/ShakeCamera.h"
#include "level/SmoothFollow.h"
#include "level/smoothFollowWithBumper.h"

void registerCameraTypes(engine::TypeRegistry& r) {
    r.add<SmoothFollow>().add<ShakeCamera>().add<smoothFollowWithBumper>();
}
