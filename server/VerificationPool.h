#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "server/ReplayVerifier.h"
#include "server/ServerStore.h"

namespace server {

// The workers that re-simulate posted replays and decide their scores: a score enters the ranking only
// when its replay, run on this server's content, gives exactly the posted number. The queue holds the
// identifiers of pending scores (their replays wait in the store) and has a limit: an offer beyond it is
// refused at once, so a flood of posts is answered "busy" instead of piling up. Pending scores found in
// the store at start (a restart, another process's leftovers) are taken as room allows.
// Borrows the store (it must outlive the pool); owns its threads. Thread-safe.
class VerificationPool {
public:
    struct Settings {
        int workers = 0;              ///< Threads re-simulating replays [0: half the machine's cores, >= 1].
        std::size_t queueLimit = 64;  ///< Scores waiting for a worker, beyond which offers are refused [>= 1].
        std::size_t maxReplayBytes = 2u << 20;   ///< A stored replay longer than this is rejected unread [bytes].
    };
    enum class Offer {
        Queued,    ///< Kept pending and queued for a worker.
        Busy,      ///< The queue is full: nothing was kept.
        NotKept,   ///< `keep` kept nothing (no such account).
    };
    struct Counts {
        std::uint64_t verified = 0;
        std::uint64_t rejected = 0;
    };

    VerificationPool(ServerStore& store, ReplayVerifier verifier, Settings settings);
    /// Lets the replays in flight finish; queued ones stay pending in the store for the next start.
    ~VerificationPool();
    VerificationPool(const VerificationPool&) = delete;
    VerificationPool& operator=(const VerificationPool&) = delete;

    /// Takes a place in the queue, then calls `keep` (which stores the pending score and returns its
    /// identifier, or 0 when it kept nothing) outside the pool's lock, then queues what it kept.
    Offer offer(const std::function<std::int64_t()>& keep);
    /// Waits until nothing is queued or being verified, the store's backlog included. For tests, benchmarks
    /// and shutdown.
    void drain();
    const ReplayVerifier& verifier() const { return verifier_; }
    Counts counts() const;

private:
    void work();
    void verify(std::int64_t id);
    bool takeBacklog(std::unique_lock<std::mutex>& lock);

    ServerStore& store_;
    ReplayVerifier verifier_;
    Settings settings_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::int64_t> queue_;
    std::set<std::int64_t> known_;    ///< Queued or being verified here: a score is queued once.
    std::size_t reserved_ = 0;        ///< Places taken by offers still writing to the store.
    std::size_t running_ = 0;
    bool backlog_ = true;             ///< The store may hold pending scores that no queue here holds.
    bool fetching_ = false;
    std::int64_t backlogFrom_ = 0;
    bool stopping_ = false;
    Counts counts_;
    std::vector<std::thread> threads_;
};

}  // namespace server
