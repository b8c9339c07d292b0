#include "services/GameService.h"

#include <string>

#include <sqlite3.h>

#include "engine/core/Log.h"
#include "services/PreferenceStore.h"

namespace services {

namespace {

// Tables of their own beside the store's `preferences`; the store's schema check looks only at that one.
constexpr const char* kCreateAchievements =
    "CREATE TABLE IF NOT EXISTS game_service_achievements (id TEXT PRIMARY KEY NOT NULL)";
constexpr const char* kCreateScores =
    "CREATE TABLE IF NOT EXISTS game_service_scores ("
    "leaderboard TEXT PRIMARY KEY NOT NULL, best INTEGER NOT NULL)";
constexpr const char* kHasAchievement = "SELECT 1 FROM game_service_achievements WHERE id = ?1";
constexpr const char* kAddAchievement = "INSERT OR IGNORE INTO game_service_achievements (id) VALUES (?1)";
constexpr const char* kGetBest = "SELECT best FROM game_service_scores WHERE leaderboard = ?1";
constexpr const char* kPutBest =
    "INSERT INTO game_service_scores (leaderboard, best) VALUES (?1, ?2) "
    "ON CONFLICT (leaderboard) DO UPDATE SET best = excluded.best WHERE excluded.best > best";

GameService* chosen = nullptr;

/// One prepared statement for the length of a call.
class Statement {
public:
    explicit Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return ok_; }
    void bind(int i, std::string_view text) {
        if (ok_) ok_ = sqlite3_bind_text64(stmt_, i, text.data() ? text.data() : "", text.size(), SQLITE_STATIC,
                                           SQLITE_UTF8) == SQLITE_OK;
    }
    void bind(int i, std::int64_t value) {
        if (ok_) ok_ = sqlite3_bind_int64(stmt_, i, value) == SQLITE_OK;
    }
    /// SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    std::int64_t column(int i) const { return sqlite3_column_int64(stmt_, i); }

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
};

void failed(sqlite3* db, std::string_view action) {
    engine::Log::get().error("game service records in " + PreferenceStore::instance().file().string() +
                             ": cannot " + std::string(action) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

/// The store's connection with the service's tables in place; null (logged) when there is none.
sqlite3* records() {
    auto* db = static_cast<sqlite3*>(PreferenceStore::instance().connection());
    if (!db) {
        failed(nullptr, "open the records");
        return nullptr;
    }
    // Each is a read of the schema once the table exists.
    for (const char* sql : {kCreateAchievements, kCreateScores}) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            failed(db, "create the records");
            return nullptr;
        }
    }
    return db;
}

}  // namespace

GameService& GameService::get() {
    static OfflineGameService offline;
    return chosen ? *chosen : offline;
}

void GameService::set(GameService* service) { chosen = service; }

bool OfflineGameService::isUnlocked(std::string_view id) {
    sqlite3* db = records();
    if (!db) return false;
    Statement q(db, kHasAchievement);
    q.bind(1, id);
    const int rc = q.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) failed(db, "read achievement \"" + std::string(id) + "\"");
    return rc == SQLITE_ROW;
}

void OfflineGameService::UnlockAchievement(std::string_view id) {
    // The look first keeps repeated unlocks (one at every pause, say) from writing at all.
    if (isUnlocked(id)) return;
    sqlite3* db = records();
    if (!db) return;
    Statement put(db, kAddAchievement);
    put.bind(1, id);
    if (put.step() != SQLITE_DONE) failed(db, "record achievement \"" + std::string(id) + "\"");
}

std::optional<std::int64_t> OfflineGameService::bestScore(std::string_view leaderboard) {
    sqlite3* db = records();
    if (!db) return std::nullopt;
    Statement q(db, kGetBest);
    q.bind(1, leaderboard);
    const int rc = q.step();
    if (rc == SQLITE_ROW) return q.column(0);
    if (rc != SQLITE_DONE) failed(db, "read leaderboard \"" + std::string(leaderboard) + "\"");
    return std::nullopt;
}

void OfflineGameService::PostScore(std::string_view leaderboard, std::int64_t score) {
    const std::optional<std::int64_t> best = bestScore(leaderboard);
    if (best && *best >= score) return;
    sqlite3* db = records();
    if (!db) return;
    Statement put(db, kPutBest);
    put.bind(1, leaderboard);
    put.bind(2, score);
    if (put.step() != SQLITE_DONE) failed(db, "record a score on \"" + std::string(leaderboard) + "\"");
}

}  // namespace services
