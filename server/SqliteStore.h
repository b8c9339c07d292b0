#pragma once
#include <filesystem>
#include <memory>

#include "server/ServerStore.h"

namespace server {

// The server's storage in one SQLite file (WAL, synchronous=FULL, so an acknowledged write survives a crash
// or a power cut). Reads share a pool of connections; writes go to one writer that commits every write
// waiting at that moment in one transaction (one sync for all), each caller answered after its commit.
// Throws StoreError when the file cannot be opened or its schema made.
class SqliteStore : public ServerStore {
public:
    /// Opens or creates `file` (its folder must exist).
    explicit SqliteStore(const std::filesystem::path& file);
    ~SqliteStore() override;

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

    class Connection;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
