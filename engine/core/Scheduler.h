#pragma once
// Scheduled calls of a behaviour's own operations on game time. A call belongs to the behaviour that
// made it and keeps running while its object is inactive; only cancelInvoke or the behaviour's
// destruction ends it. Due calls run once a frame, after every update, in order of due time (then of
// scheduling); a repeating call that fell behind runs once for every interval that passed.
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

class Behaviour;
struct OpInfo;

class Scheduler {
public:
    using Method = void (Behaviour::*)();

    /// Schedules `method` (or the reflected operation `op`) at game time `due`; repeats every
    /// `interval` seconds when `interval` >= 0 and `repeating` is set.
    void schedule(Behaviour& owner, Method method, const OpInfo* op, double due, double interval, bool repeating);
    /// Ends every call `owner` made.
    void cancel(const Behaviour& owner);
    /// Ends the calls `owner` scheduled by the operation's reflected name.
    void cancel(const Behaviour& owner, std::string_view opName);
    /// Ends the calls `owner` scheduled by member.
    void cancel(const Behaviour& owner, Method method);
    bool isScheduled(const Behaviour& owner, Method method) const;
    bool isScheduled(const Behaviour& owner) const;
    bool isScheduled(const Behaviour& owner, std::string_view opName) const;
    std::size_t size() const;

    /// Runs every call due at or before `now`.
    void runDue(double now);

    void reserve(std::size_t n) { calls_.reserve(n); }

private:
    struct Call {
        Behaviour* owner = nullptr;   ///< Null once cancelled.
        Method method = nullptr;
        const OpInfo* op = nullptr;
        double due = 0.0;
        double interval = 0.0;
        bool repeating = false;
        std::uint64_t seq = 0;
    };
    bool matches(const Call& c, std::string_view opName) const;
    void compact();

    std::vector<Call> calls_;
    std::uint64_t nextSeq_ = 0;
    bool running_ = false;
    bool dirty_ = false;
};

}  // namespace engine
