/*
 * Decides posted scores on worker threads by re-simulating their replays. An offer first reserves
 * a place, then stores its score, then queues the identifier; a worker reads the score back from
 * the store, runs the replay and writes the verdict. When the queue is empty, workers page through
 * scores the store still holds as pending. One mutex guards the queue, the reservations, the set
 * of known identifiers and the flags; it is released around store calls and simulations.
 */
#include "server/VerificationPool.h"

#include <algorithm>
#include <ctime>

#include "server/ServerLog.h"

namespace server {

namespace {
std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }
}  // namespace

// The store is held by reference and must outlive the pool. Workers call the verifier concurrently
// without a lock, so `simulate` has to allow that.
VerificationPool::VerificationPool(ServerStore& store, ReplayVerifier verifier, Settings settings)
    : store_(store), verifier_(std::move(verifier)), settings_(settings) {
    if (settings_.queueLimit < 1) settings_.queueLimit = 1;
    int workers = settings_.workers;
    // `hardware_concurrency` may return 0, and 1 / 2 is 0 too, hence the floor of one worker; 8
    // threads give 4.
    if (workers <= 0) workers = std::max(1, static_cast<int>(std::thread::hardware_concurrency() / 2));
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

// Workers finish the score in hand but start no other; identifiers still queued are dropped here
// and stay pending in the store.
VerificationPool::~VerificationPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

VerificationPool::Offer VerificationPool::offer(const std::function<std::int64_t()>& keep) {
    {
        std::lock_guard lock(mutex_);
        // Scores being verified have left the queue and don't count. With a limit of 4, three
        // queued and one reserved give Busy, before `keep` has stored anything.
        if (queue_.size() + reserved_ >= settings_.queueLimit) return Offer::Busy;
        ++reserved_;
    }
    std::int64_t id = 0;
    try {
        id = keep();
    } catch (...) {
        std::lock_guard lock(mutex_);
        // Without this, each failed `keep` would shrink the queue by one place for good.
        --reserved_;
        throw;
    }
    {
        std::lock_guard lock(mutex_);
        --reserved_;
        if (id == 0) return Offer::NotKept;
        // The backlog scan may have found it first.
        if (known_.insert(id).second) queue_.push_back(id);
    }
    wake_.notify_one();
    return Offer::Queued;
}

void VerificationPool::drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return stopping_ || (queue_.empty() && running_ == 0 && !backlog_ && !fetching_); });
}

VerificationPool::Counts VerificationPool::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

// Entered and left with `lock` held, but released during the query, so queue state may change
// meanwhile. `fetching_` keeps a second worker from reading the same page. True means a page was
// read, even if its identifiers were all known.
bool VerificationPool::takeBacklog(std::unique_lock<std::mutex>& lock) {
    const std::size_t room = settings_.queueLimit - std::min(settings_.queueLimit, queue_.size() + reserved_);
    if (room == 0) return false;
    fetching_ = true;
    const std::int64_t from = backlogFrom_;
    lock.unlock();
    std::vector<std::int64_t> ids;
    bool failed = false;
    try {
        ids = store_.pendingIds(from, static_cast<int>(room));
    } catch (const std::exception& e) {
        logEvent("error", "verify-backlog", {{"what", e.what()}});
        failed = true;
    }
    lock.lock();
    fetching_ = false;
    // A store that does not answer is not asked again and again; the next start looks once more.
    if (failed || ids.empty()) {
        backlog_ = false;
        idle_.notify_all();
        return false;
    }
    // Identifiers come in ascending order, so a page of 3, 7, 9 makes the next start at 10.
    backlogFrom_ = ids.back() + 1;
    for (std::int64_t id : ids)
        if (known_.insert(id).second) queue_.push_back(id);
    return true;
}

void VerificationPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty() || (backlog_ && !fetching_); });
        if (stopping_) break;
        if (queue_.empty()) {
            // With no room, `backlog_` stays set and the outer wait would return at once; the
            // inner wait, which ignores the backlog, prevents a busy loop.
            if (takeBacklog(lock)) wake_.notify_all();
            // Every place is taken by offers still writing: their scores come first.
            else if (backlog_) wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            continue;
        }
        const std::int64_t id = queue_.front();
        queue_.pop_front();
        // Raised under the same lock as the pop, so `drain` can't see an empty queue and nothing
        // running in between.
        ++running_;
        lock.unlock();
        verify(id);
        lock.lock();
        --running_;
        known_.erase(id);
        if (queue_.empty() && running_ == 0) idle_.notify_all();
    }
    idle_.notify_all();
}

void VerificationPool::verify(std::int64_t id) {
    try {
        const std::optional<ServerStore::PendingScore> post = store_.pendingScore(id);
        if (!post) return;   // decided meanwhile, by another process on the same database
        ReplayVerifier::Result run;
        if (post->replay.size() > settings_.maxReplayBytes) {
            run.error = "replay of " + std::to_string(post->replay.size()) + " bytes, over the limit of " +
                        std::to_string(settings_.maxReplayBytes);
        } else {
            try {
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(post->replay.data());
                run = verifier_.simulate(std::span<const std::uint8_t>(bytes, post->replay.size()));
            } catch (const std::exception& e) {
                run = {};
                run.error = std::string("simulation failed: ") + e.what();
            }
        }
        // The match is exact: a claim of 1200 whose replay gives 1300 is rejected too, with
        // "replay gives 1300, not 1200".
        const bool verified = run.ok && run.score == post->score;
        std::string reason;
        if (!run.ok) reason = run.error.empty() ? "replay could not be run" : run.error;
        else reason = "replay gives " + std::to_string(run.score) + (verified ? "" : ", not " + std::to_string(post->score));
        if (!store_.finishScore(id, verified, reason, unixNow())) return;
        {
            std::lock_guard lock(mutex_);
            ++(verified ? counts_.verified : counts_.rejected);
        }
        if (verified) {
            logEvent("info", "score-verified", {{"id", std::to_string(id)}, {"user", post->player}, {"board", post->board},
                                                {"score", std::to_string(post->score)}, {"level", run.level},
                                                {"wave", std::to_string(run.wave)}, {"frames", std::to_string(run.frames)}});
        } else {
            logEvent("warn", "score-rejected", {{"id", std::to_string(id)}, {"user", post->player}, {"board", post->board},
                                                {"claimed", std::to_string(post->score)}, {"reason", reason}});
        }
    } catch (const std::exception& e) {
        // The store failed: the score stays pending, for the backlog scan of a later start.
        logEvent("error", "verify", {{"id", std::to_string(id)}, {"what", e.what()}});
    }
}

}  // namespace server
