/*
 * Passes a behaviour's timed calls and routines on to the scheduler and routine runner of the
 * current engine. A call by name is first resolved to its OpInfo, a call by member carries the
 * method pointer, and both meet in `schedule`.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

// The engine may already be gone when a behaviour is destroyed, hence the null check that the
// other methods do without.
Behaviour::~Behaviour() {
    if (Engine* e = Engine::currentOrNull()) {
        e->scheduler().cancel(*this);
        e->routines().stop(*this);
    }
}

// One of `m` and `op` is null, depending on how the call was named. The delay becomes an absolute
// due time: 0.5 at game time 12 is due at 12.5.
void Behaviour::schedule(Scheduler::Method m, const OpInfo* op, float delay, float interval, bool repeating) {
    Engine& e = Engine::current();
    e.scheduler().schedule(*this, m, op, e.time().time() + static_cast<double>(delay), interval, repeating);
}

namespace {
// Null, after a warning, when the type has no such operation; the callers then schedule nothing.
const OpInfo* plainOp(const Behaviour& b, std::string_view name) {
    const OpInfo* op = b.typeInfo().findOp(name);
    if (!op) {
        Log::get().warning("cannot schedule " + std::string(name) + ": " + b.typeInfo().name + " has no such operation");
    }
    return op;
}
}  // namespace

bool Behaviour::invoke(std::string_view opName, float delay) {
    const OpInfo* op = plainOp(*this, opName);
    if (!op) return false;
    schedule(nullptr, op, delay, 0.0f, false);
    return true;
}

bool Behaviour::invokeRepeating(std::string_view opName, float delay, float interval) {
    const OpInfo* op = plainOp(*this, opName);
    if (!op) return false;
    schedule(nullptr, op, delay, interval, true);
    return true;
}

void Behaviour::cancelInvoke() { Engine::current().scheduler().cancel(*this); }
void Behaviour::cancelInvoke(std::string_view opName) { Engine::current().scheduler().cancel(*this, opName); }
bool Behaviour::isInvoking() const { return Engine::current().scheduler().isScheduled(*this); }
bool Behaviour::isInvoking(std::string_view opName) const { return Engine::current().scheduler().isScheduled(*this, opName); }

void Behaviour::cancelMethod(Scheduler::Method m) { Engine::current().scheduler().cancel(*this, m); }
bool Behaviour::isInvokingMethod(Scheduler::Method m) const { return Engine::current().scheduler().isScheduled(*this, m); }

bool Behaviour::startRoutine(Routine r) { return Engine::current().routines().start(*this, std::move(r)); }
void Behaviour::stopAllRoutines() { Engine::current().routines().stop(*this); }

}  // namespace engine
