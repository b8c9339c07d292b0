/*
 * Carries out an event's bindings in order, looking up the component and operation by name at call
 * time, so a binding that cannot be resolved costs a warning and the rest still run.
 */
#include "engine/core/Event.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

void Event::invoke() const {
    for (const Binding& b : bindings) {
        GameObject* target = b.target;
        if (target == nullptr) {
            Log::get().warning("event binding to " + b.component + "." + b.op +
                               (b.target.dangling() ? ": its target has been destroyed" : " has no target"));
            continue;
        }
        // A null component leaves op null too, so one check covers both failures.
        Component* c = target->getComponent(b.component);
        const OpInfo* op = c != nullptr ? c->typeInfo().findOp(b.op) : nullptr;
        if (op == nullptr) {
            Log::get().warning("event binding: " + target->path() + " has no operation " + b.component + "." + b.op);
            continue;
        }
        op->call(*c, b.arg);
    }
}

}  // namespace engine
