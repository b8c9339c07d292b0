#include "frontend/FrontendTypes.h"

#include "frontend/DontDestroy.h"
#include "frontend/GameController.h"

void registerFrontendTypes(engine::TypeRegistry& r) {
    r.add<GameController>();
    r.add<DontDestroy>();
}
