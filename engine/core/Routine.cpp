/*
 * Runs coroutine routines for behaviours, from start through their waits to destruction. Starting
 * one runs it up to its first wait; each wait stores its kind and target in the outermost
 * routine's promise, which resumeDue later tests before resuming the innermost routine. Stopping
 * or finishing only clears an entry's owner, and the frame goes when compact runs with nothing
 * being resumed. The runner's running index is the shared guard: its maximum value means idle.
 */
#include "engine/core/Routine.h"

#include <algorithm>
#include <new>

#include "engine/core/Behaviour.h"
#include "engine/core/BlockRecycler.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr std::size_t kRoutineRoom = 64;   // routines waiting at once before the list reaches the heap
}  // namespace

// A null block becomes bad_alloc, since this form of operator new may not return null.
void* Routine::promise_type::operator new(std::size_t size) {
    if (void* p = BlockRecycler().take(size)) return p;
    throw std::bad_alloc();
}

void Routine::promise_type::operator delete(void* frame) noexcept { BlockRecycler().give(frame); }

RoutineRunner::RoutineRunner() { entries_.reserve(kRoutineRoom); }

// The finished frame stays suspended here, so done() reads true and its owner can still destroy
// it. With no parent, the no-op handle returns control to resumeEntry.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    if (p.parent) {
        // The awaiting routine goes on at once, in the same frame.
        p.root->current = p.parent;
        p.root->wait = WaitKind::None;
        return p.parent;
    }
    return std::noop_coroutine();
}

// Returning normally sends the routine to its final suspend, so one awaiting it goes on as after
// an ordinary end.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::get().error(std::string("routine stopped by an exception: ") + e.what());
    } catch (...) {
        Log::get().error("routine stopped by an exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

// If A awaits B and B awaits C, all three share root A, and A's current is C until C ends, then B.
std::coroutine_handle<> Routine::await_suspend(Handle awaiting) noexcept {
    promise_type& child = h_.promise();
    child.parent = awaiting;
    child.root = awaiting.promise().root;
    child.root->current = h_;
    child.root->wait = WaitKind::None;
    return h_;
}

// At frame 10, frames(3) sets the target to 13, and resumeDue resumes the routine once the count
// is 13 or more.
void WaitAwaiter::await_suspend(Routine::Handle h) const noexcept {
    Routine::promise_type& root = *h.promise().root;
    root.current = h;
    root.wait = kind;
    Engine& e = Engine::current();
    if (kind == WaitKind::Frames) root.frameTarget = e.time().frameCount() + frames;
    else root.timeTarget = e.time().time() + seconds;
}

RoutineRunner::~RoutineRunner() { stopAll(); }

bool RoutineRunner::start(Behaviour& owner, Routine r) {
    if (!r.valid()) return false;
    if (!owner.gameObject().activeInHierarchy()) {
        Log::get().warning("routine not started: " + owner.gameObject().path() + " is inactive");
        return false;
    }
    // From here the entry owns the frame; a refused routine is still destroyed by r itself.
    Routine::Handle h = r.release();
    h.promise().current = h;
    entries_.push_back(Entry{h, &owner});
    resumeEntry(entries_.size() - 1);
    return true;
}

// Works by index and copied handles because the resumed code may start routines, which can
// reallocate entries_. Restoring the previous index lets a nested start leave compaction to the
// outer call.
void RoutineRunner::resumeEntry(std::size_t index) {
    const std::size_t previous = running_;
    running_ = index;
    Routine::Handle root = entries_[index].root;
    Routine::Handle current = root.promise().current;
    root.promise().wait = WaitKind::None;
    current.resume();
    running_ = previous;
    if (root.done() && entries_[index].owner) {
        entries_[index].owner = nullptr;
        dirty_ = true;
    }
    if (running_ == static_cast<std::size_t>(-1)) compact();
}

void RoutineRunner::stop(const Behaviour& owner) {
    for (Entry& e : entries_) if (e.owner == &owner) { e.owner = nullptr; dirty_ = true; }
    if (running_ == static_cast<std::size_t>(-1)) compact();
}

void RoutineRunner::stopAll() {
    for (Entry& e : entries_) e.owner = nullptr;
    dirty_ = true;
    if (running_ == static_cast<std::size_t>(-1)) compact();
}

void RoutineRunner::compact() {
    if (!dirty_) return;
    // Frames are destroyed only here, never while one of them is running.
    std::size_t w = 0;
    // Keeps the order of survivors: for A, stopped B, C, B's frame is destroyed and C moves to
    // index 1.
    for (std::size_t r = 0; r < entries_.size(); ++r) {
        if (entries_[r].owner) entries_[w++] = entries_[r];
        else entries_[r].root.destroy();
    }
    entries_.resize(w);
    dirty_ = false;
}

void RoutineRunner::resumeDue(std::uint64_t frame, double time) {
    // Routines started during the walk land at or beyond this count, so they wait for the next
    // call.
    const std::size_t count = entries_.size();
    running_ = count;  // holds compaction off while we walk
    for (std::size_t i = 0; i < count; ++i) {
        if (!entries_[i].owner) continue;
        Routine::promise_type& p = entries_[i].root.promise();
        bool due = false;
        switch (p.wait) {
            case WaitKind::Frames: due = frame >= p.frameTarget; break;
            case WaitKind::Seconds: due = time >= p.timeTarget; break;
            case WaitKind::Poll: due = p.poll(p.pollArg); break;
            case WaitKind::None: due = true; break;
        }
        if (due) {
            resumeEntry(i);
            running_ = count;
        }
    }
    running_ = static_cast<std::size_t>(-1);
    compact();
}

// Stopped entries awaiting compaction are not counted.
std::size_t RoutineRunner::size() const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.owner; }));
}

std::size_t RoutineRunner::countFor(const Behaviour& owner) const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.owner == &owner; }));
}

}  // namespace engine
