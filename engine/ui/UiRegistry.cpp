/*
 * Looks the registry up afresh on each call, keeping no pointer between engines.
 */
#include "engine/ui/UiRegistry.h"

namespace engine {

UiRegistry* UiRegistry::current() {
    Engine* e = Engine::currentOrNull();
    return e ? &e->system<UiRegistry>() : nullptr;
}

}  // namespace engine
