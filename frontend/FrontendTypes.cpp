#include "frontend/FrontendTypes.h"

#include "frontend/GameController.h"

void registerFrontendTypes(engine::TypeRegistry& r) { r.add<GameController>(); }
