#pragma once
// A component with game logic: it may schedule its own operations on game time and run routines.
#include <string_view>
#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Scheduler.h"

namespace engine {

class Behaviour : public Component {
public:
    ~Behaviour() override;

    /// Calls `op` of this behaviour after `delay` seconds of game time.
    template <class T> void invoke(void (T::*op)(), float delay) { schedule(toMethod(op), nullptr, delay, 0.0f, false); }
    /// Calls `op` after `delay`, then every `interval` seconds of game time.
    template <class T> void invokeRepeating(void (T::*op)(), float delay, float interval) {
        schedule(toMethod(op), nullptr, delay, interval, true);
    }
    /// The same by the name of a reflected operation without a parameter; false when there is none.
    bool invoke(std::string_view opName, float delay);
    bool invokeRepeating(std::string_view opName, float delay, float interval);
    /// Ends every call this behaviour scheduled.
    void cancelInvoke();
    /// Ends the calls of one operation scheduled by its reflected name.
    void cancelInvoke(std::string_view opName);
    /// Ends the calls of one operation scheduled by member.
    template <class T> void cancelInvoke(void (T::*op)()) { cancelMethod(toMethod(op)); }
    template <class T> bool isInvoking(void (T::*op)()) const { return isInvokingMethod(toMethod(op)); }
    bool isInvoking() const;
    bool isInvoking(std::string_view opName) const;

    /// Runs `r` up to its first wait; it goes on each frame until it ends or the object is deactivated.
    bool startRoutine(Routine r);
    void stopAllRoutines();

    static constexpr const char* staticTypeName() { return "Behaviour"; }
    static void describe(Schema<Behaviour>& s) { s.inherit<Component>(); }

private:
    template <class T> static Scheduler::Method toMethod(void (T::*op)()) {
        static_assert(std::is_base_of_v<Behaviour, T>);
        return static_cast<Scheduler::Method>(op);
    }
    void cancelMethod(Scheduler::Method m);
    bool isInvokingMethod(Scheduler::Method m) const;
    void schedule(Scheduler::Method m, const OpInfo* op, float delay, float interval, bool repeating);
};

}  // namespace engine
