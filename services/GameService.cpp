/*
 * Keeps achievements and best scores as rows in the preference store's SQLite database. Each read
 * or write first goes through records(), which makes sure the tables exist, then binds and steps
 * one statement; a failure is logged and reads as if nothing were recorded. GameService::get()
 * picks who answers: the calling thread's own service, else the process-wide one, else a built-in
 * offline one.
 */
#include "services/GameService.h"

#include <string>
#include <utility>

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
// Keeps the larger score in one statement: excluded is the row being inserted, best the stored
// one. With 500 stored, posting 300 changes nothing and posting 700 stores 700.
constexpr const char* kPutBest =
    "INSERT INTO game_service_scores (leaderboard, best) VALUES (?1, ?2) "
    "ON CONFLICT (leaderboard) DO UPDATE SET best = excluded.best WHERE excluded.best > best";

// Borrowed, never deleted here; null means the offline service.
GameService* chosen = nullptr;

void failed(PreferenceStore& store, std::string_view action) {
    engine::Log::get().error("game service records in " + store.file().string() + ": cannot " + std::string(action) +
                             ": " + store.lastError());
}

/// The store, with the service's tables in place; null (logged) when they cannot be made.
PreferenceStore* records() {
    PreferenceStore& store = PreferenceStore::instance();
    // Each is a read of the schema once the table exists.
    for (const char* sql : {kCreateAchievements, kCreateScores}) {
        if (!store.execute(sql)) {
            failed(store, "create the records");
            return nullptr;
        }
    }
    return &store;
}

}  // namespace

namespace {
// Starts null on every thread, so a new thread gets the process-wide service until it sets its
// own.
thread_local GameService* g_threadService = nullptr;
}  // namespace

GameService& GameService::get() {
    static OfflineGameService offline;
    if (g_threadService) return *g_threadService;
    return chosen ? *chosen : offline;
}

// Returning the old pointer lets uses nest: the caller puts it back when its own use ends.
GameService* GameService::useOnThisThread(GameService* service) { return std::exchange(g_threadService, service); }

void GameService::set(GameService* service) { chosen = service; }

bool OfflineGameService::isUnlocked(std::string_view id) {
    PreferenceStore* db = records();
    if (!db) return false;
    SqlStatement q = db->statement(kHasAchievement);
    q.bind(1, id);
    // A row means unlocked, SQLITE_DONE means not. An error also answers false, so
    // UnlockAchievement then still tries its insert.
    const int rc = q.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) failed(*db, "read achievement \"" + std::string(id) + "\"");
    return rc == SQLITE_ROW;
}

void OfflineGameService::UnlockAchievement(std::string_view id) {
    // The look first keeps repeated unlocks (one at every pause, say) from writing at all.
    if (isUnlocked(id)) return;
    PreferenceStore* db = records();
    if (!db) return;
    SqlStatement put = db->statement(kAddAchievement);
    put.bind(1, id);
    if (put.step() != SQLITE_DONE) failed(*db, "record achievement \"" + std::string(id) + "\"");
}

std::optional<std::int64_t> OfflineGameService::bestScore(std::string_view leaderboard) {
    PreferenceStore* db = records();
    if (!db) return std::nullopt;
    SqlStatement q = db->statement(kGetBest);
    q.bind(1, leaderboard);
    const int rc = q.step();
    if (rc == SQLITE_ROW) return q.integer(0);
    if (rc != SQLITE_DONE) failed(*db, "read leaderboard \"" + std::string(leaderboard) + "\"");
    return std::nullopt;
}

void OfflineGameService::PostScore(std::string_view leaderboard, std::int64_t score) {
    // No value, whether nothing is stored or the read failed, goes on to the write, where the
    // upsert still protects a higher stored score. An equal score stops here without writing.
    const std::optional<std::int64_t> best = bestScore(leaderboard);
    if (best && *best >= score) return;
    PreferenceStore* db = records();
    if (!db) return;
    SqlStatement put = db->statement(kPutBest);
    put.bind(1, leaderboard);
    put.bind(2, score);
    if (put.step() != SQLITE_DONE) failed(*db, "record a score on \"" + std::string(leaderboard) + "\"");
}

}  // namespace services
