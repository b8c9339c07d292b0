#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace server {

/// A storage failure (the database is unreachable, full or broken); the request is answered as an error.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What horde-server keeps: accounts (a unique, exactly compared name, the password's encoded hash, the data
// text stored whole), unlocked achievements per account, the best verified score per account and
// leaderboard, and every posted score with its state: pending (its replay kept until it is re-simulated),
// verified, rejected (with the reason), or unverified (posted before the server verified replays; such
// scores were moved out of the leaderboard when the store was upgraded and are never shown).
// Only verified scores are ranked. Every write is committed before the call returns. Implementations are
// safe to call from many threads.
class ServerStore {
public:
    struct Account {
        std::string passwordHash;
        std::string data;
    };
    struct Achievement {
        std::string id;
        std::int64_t unlockedAt = 0;  ///< [Unix seconds]
    };
    struct Score {
        std::int64_t rank = 0;        ///< 1 for the best; equal scores share a rank.
        std::string player;
        std::int64_t score = 0;
    };
    struct Totals {
        std::int64_t accounts = 0;
        std::int64_t scores = 0;      ///< Verified bests on all boards.
        std::int64_t pending = 0;     ///< Posted scores waiting for their replay's verdict.
    };
    /// A posted score waiting for verification, with its replay.
    struct PendingScore {
        std::int64_t id = 0;
        std::string player;
        std::string board;
        std::int64_t score = 0;
        std::string replay;           ///< The replay's bytes.
    };
    /// Where a posted score stands.
    struct PostState {
        std::string state;            ///< "pending", "verified", "rejected" or "unverified"
        std::string reason;           ///< Why it was rejected (or what the replay gave when verified).
    };

    virtual ~ServerStore() = default;

    /// Adds an account; false when the name is taken.
    virtual bool createAccount(std::string_view name, std::string_view passwordHash, std::string_view data) = 0;
    virtual std::optional<Account> findAccount(std::string_view name) = 0;
    /// Replaces the account's data text; false when there is no such account.
    virtual bool setData(std::string_view name, std::string_view data) = 0;

    /// Records an unlock; again for an unlocked one it changes nothing. False when there is no such account.
    virtual bool unlock(std::string_view name, std::string_view achievement, std::int64_t now) = 0;
    virtual std::vector<Achievement> achievements(std::string_view name) = 0;
    /// Keeps the better of the stored and the given verified score. False when there is no such account.
    /// Scores from players go through `addPendingScore` and `finishScore`; this is the ranking's own write.
    virtual bool postScore(std::string_view name, std::string_view board, std::int64_t score, std::int64_t now) = 0;
    /// Keeps a posted score with its replay, pending; its identifier, or 0 when there is no such account.
    virtual std::int64_t addPendingScore(std::string_view name, std::string_view board, std::int64_t score,
                                         std::string_view replay, std::int64_t now) = 0;
    /// The identifiers of the oldest `limit` pending scores from identifier `from` on.
    virtual std::vector<std::int64_t> pendingIds(std::int64_t from, int limit) = 0;
    /// One pending score with its replay; none when it is no longer pending.
    virtual std::optional<PendingScore> pendingScore(std::int64_t id) = 0;
    /// Decides a pending score in one transaction: verified ones enter the ranking as `postScore` does;
    /// the replay is let go either way. False when it was not pending (decided by another worker or
    /// process: then nothing changes).
    virtual bool finishScore(std::int64_t id, bool verified, std::string_view reason, std::int64_t now) = 0;
    virtual std::optional<PostState> postState(std::int64_t id) = 0;
    /// The player's best score on `board` still waiting for verification; none when none waits.
    virtual std::optional<std::int64_t> pendingBest(std::string_view board, std::string_view name) = 0;
    /// The best `limit` scores of `board`, best first; ties by who got there first.
    virtual std::vector<Score> topScores(std::string_view board, int limit) = 0;
    /// The player's rank and score on `board`; none before their first score.
    virtual std::optional<Score> rankOf(std::string_view board, std::string_view name) = 0;
    /// How many players have unlocked each achievement, by identifier.
    virtual std::vector<std::pair<std::string, std::int64_t>> unlockCounts() = 0;
    virtual Totals totals() = 0;
};

}  // namespace server
