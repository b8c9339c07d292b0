/*
 * Keeps behaviours' delayed and repeating calls in one unsorted list and runs those that are due.
 * Cancelling only clears a call's owner and sets `dirty_`; `compact` then erases such entries, at
 * once or, while `runDue` is running, when it ends. The searches therefore have to skip entries
 * with a null owner.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeInfo.h"

namespace engine {

void Scheduler::schedule(Behaviour& owner, Method method, const OpInfo* op, double due, double interval, bool repeating) {
    calls_.push_back(Call{&owner, method, op, due, interval, repeating, nextSeq_++});
}

// A call scheduled without an `op` has no name, so cancelling or asking by name never finds it.
bool Scheduler::matches(const Call& c, std::string_view opName) const {
    return c.op && c.op->name == opName;
}

void Scheduler::cancel(const Behaviour& owner, Method method) {
    for (Call& c : calls_) if (c.owner == &owner && c.method == method) { c.owner = nullptr; dirty_ = true; }
    if (!running_) compact();
}

bool Scheduler::isScheduled(const Behaviour& owner, Method method) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) { return c.owner == &owner && c.method == method; });
}

void Scheduler::cancel(const Behaviour& owner) {
    for (Call& c : calls_) if (c.owner == &owner) { c.owner = nullptr; dirty_ = true; }
    if (!running_) compact();
}

void Scheduler::cancel(const Behaviour& owner, std::string_view opName) {
    for (Call& c : calls_) if (c.owner == &owner && matches(c, opName)) { c.owner = nullptr; dirty_ = true; }
    if (!running_) compact();
}

bool Scheduler::isScheduled(const Behaviour& owner) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) { return c.owner == &owner; });
}

bool Scheduler::isScheduled(const Behaviour& owner, std::string_view opName) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) { return c.owner == &owner && matches(c, opName); });
}

std::size_t Scheduler::size() const {
    return static_cast<std::size_t>(std::count_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.owner; }));
}

void Scheduler::compact() {
    if (!dirty_) return;
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.owner == nullptr; }), calls_.end());
    dirty_ = false;
}

// Searches the whole list again after each call, since a call may schedule, cancel or fall due
// again. A repeating call due at 1.0 with interval 0.5 runs for 1.0, 1.5 and 2.0 when `now` is
// 2.2, and is left due at 2.5.
void Scheduler::runDue(double now) {
    running_ = true;
    for (;;) {
        // The earliest due call, by due time then by the order calls were made.
        std::size_t best = calls_.size();
        for (std::size_t i = 0; i < calls_.size(); ++i) {
            const Call& c = calls_[i];
            if (!c.owner || c.due > now) continue;
            if (best == calls_.size() || c.due < calls_[best].due ||
                (c.due == calls_[best].due && c.seq < calls_[best].seq)) best = i;
        }
        if (best == calls_.size()) break;
        // A copy, because the invoked method may schedule more calls and so reallocate `calls_`.
        Call call = calls_[best];
        if (call.repeating) {
            // An interval of 0 repeats once a frame rather than for ever within one.
            calls_[best].due = call.interval > 0.0 ? call.due + call.interval : now + 1e-9;
        } else {
            // Ended before it runs, so the method finds itself no longer scheduled and may
            // schedule itself again.
            calls_[best].owner = nullptr;
            dirty_ = true;
        }
        if (call.op) call.op->call(*call.owner, Value());
        else (call.owner->*call.method)();
    }
    running_ = false;
    compact();
}

}  // namespace engine
