#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/ServerStore.h"

namespace server {

// The server's storage on PostgreSQL, for operators who run several horde-server processes behind a load
// balancer on one database: every answer comes from the database, nothing that matters stays in memory.
// A pool of connections serves the request threads, each statement prepared once per connection; a
// connection found broken is reset once before a call gives up. The database makes concurrent commits share
// their sync to the disk, so more connections also mean more writes a second. Data texts are stored as bytes (they may hold any byte); names and identifiers as text.
// Throws StoreError when the database cannot be reached at start or its schema made.
class PostgresStore : public ServerStore {
public:
    /// `conninfo`: a libpq connection string or URI; `connections`: size of the pool [>= 1].
    explicit PostgresStore(const std::string& conninfo, int connections = 32);
    ~PostgresStore() override;

    bool createAccount(std::string_view name, std::string_view passwordHash, std::string_view data) override;
    std::optional<Account> findAccount(std::string_view name) override;
    bool setData(std::string_view name, std::string_view data) override;
    bool unlock(std::string_view name, std::string_view achievement, std::int64_t now) override;
    std::vector<Achievement> achievements(std::string_view name) override;
    bool postScore(std::string_view name, std::string_view board, std::int64_t score, std::int64_t now) override;
    std::int64_t addPendingScore(std::string_view name, std::string_view board, std::int64_t score,
                                 std::string_view replay, std::int64_t now) override;
    std::vector<std::int64_t> pendingIds(std::int64_t from, int limit) override;
    std::optional<PendingScore> pendingScore(std::int64_t id) override;
    bool finishScore(std::int64_t id, bool verified, std::string_view reason, std::int64_t now) override;
    std::optional<PostState> postState(std::int64_t id) override;
    std::optional<std::int64_t> pendingBest(std::string_view board, std::string_view name) override;
    std::vector<Score> topScores(std::string_view board, int limit) override;
    std::optional<Score> rankOf(std::string_view board, std::string_view name) override;
    std::vector<std::pair<std::string, std::int64_t>> unlockCounts() override;
    Totals totals() override;

    struct Connection;

private:
    class Lease;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace server
