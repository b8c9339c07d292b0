#pragma once
// Routines: C++20 coroutines that a behaviour starts and the engine resumes once a frame, after the
// scheduled calls. A routine runs at once up to its first wait:
//
//   engine::Routine Beacon::fadeIn() {
//       co_await engine::seconds(0.5f);          // seconds of game time (stands still at time scale 0)
//       co_await engine::nextFrame();            // the next frame
//       co_await engine::frames(3);              // three frames later
//       int code = co_await engine::reply(f);    // a std::future's value, polled each frame
//       co_await otherRoutine();                 // another routine, to its end
//   }
//
// Routines stop (their frames are destroyed) when their object is deactivated or destroyed.
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <future>
#include <vector>

namespace engine {

class Behaviour;

enum class WaitKind { None, Frames, Seconds, Poll };

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        promise_type* root = this;       ///< The outermost routine of a chain of awaited routines.
        Handle current;                  ///< On the root: the innermost routine, the one waiting.
        Handle parent;                   ///< The routine awaiting this one, if any.
        WaitKind wait = WaitKind::None;
        std::uint64_t frameTarget = 0;   ///< Resume once the frame count reaches this.
        double timeTarget = 0.0;         ///< Resume once game time reaches this.
        bool (*poll)(void*) = nullptr;   ///< Resume once this answers true.
        void* pollArg = nullptr;

        /// Frames come from the engine's block recycler: a routine started again and again (a screen's
        /// delayed selection, a blink) takes its frame back from the one before.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame) noexcept;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(h_); }
    Handle release() { Handle h = h_; h_ = nullptr; return h; }

    // Awaiting a routine runs it to its end inside the awaiting one.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle awaiting) noexcept;
    void await_resume() const noexcept {}

private:
    Handle h_;
};

/// What a routine waits for; made by nextFrame, frames, seconds and reply.
struct WaitAwaiter {
    WaitKind kind;
    std::uint64_t frames = 0;
    double seconds = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

inline WaitAwaiter nextFrame() { return {WaitKind::Frames, 1, 0.0}; }
inline WaitAwaiter frames(int n) { return {WaitKind::Frames, static_cast<std::uint64_t>(n < 1 ? 1 : n), 0.0}; }
inline WaitAwaiter seconds(double s) { return {WaitKind::Seconds, 0, s}; }

template <class T>
struct ReplyAwaiter {
    std::future<T>& future;
    static bool ready(void* f) {
        return static_cast<std::future<T>*>(f)->wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    bool await_ready() const { return !future.valid() || ready(&future); }
    void await_suspend(Routine::Handle h) const noexcept {
        Routine::promise_type& root = *h.promise().root;
        root.current = h;
        root.wait = WaitKind::Poll;
        root.poll = &ReplyAwaiter::ready;
        root.pollArg = &future;
    }
    T await_resume() { return future.get(); }
};

/// Waits for a future's value, checking once a frame; the future must outlive the wait.
template <class T>
ReplyAwaiter<T> reply(std::future<T>& f) { return {f}; }

/// The engine's running routines.
class RoutineRunner {
public:
    RoutineRunner();
    ~RoutineRunner();
    /// Runs `r` up to its first wait and keeps it while it waits; false when it was refused (an invalid
    /// routine, or an owner whose object is inactive).
    bool start(Behaviour& owner, Routine r);
    /// Stops every routine of `owner` (all of them when null is given, at engine shutdown).
    void stop(const Behaviour& owner);
    void stopAll();
    /// Resumes every routine whose wait is over. Routines started meanwhile wait for the next call.
    void resumeDue(std::uint64_t frame, double time);
    std::size_t size() const;
    std::size_t countFor(const Behaviour& owner) const;

private:
    struct Entry {
        Routine::Handle root;
        Behaviour* owner = nullptr;   ///< Null once stopped; the frame is destroyed when not running.
    };
    void resumeEntry(std::size_t index);
    void compact();

    std::vector<Entry> entries_;
    std::size_t running_ = static_cast<std::size_t>(-1);
    bool dirty_ = false;
};

}  // namespace engine
