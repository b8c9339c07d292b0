#include "server/SqliteStore.h"

#include <sqlite3.h>

namespace server {

namespace {

// One prepared statement for one call: bound, stepped, and finalised on every path.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail("prepare");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::string_view text) {
        if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            fail("bind");
        return *this;
    }
    Statement& blob(int index, std::string_view bytes) {
        if (sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            fail("bind");
        return *this;
    }
    Statement& bind(int index, std::int64_t value) {
        if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail("bind");
        return *this;
    }
    /// True while a row is there; false when done.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail("step");
        return false;
    }
    std::string text(int column) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    int changes() const { return sqlite3_changes(db_); }

private:
    [[noreturn]] void fail(const char* what) const {
        throw StoreError(std::string("sqlite ") + what + ": " + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

void exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw StoreError("sqlite: " + text);
    }
}

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  name TEXT PRIMARY KEY NOT NULL,
  password_hash TEXT NOT NULL,
  data BLOB NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS achievements (
  account TEXT NOT NULL,
  id TEXT NOT NULL,
  unlocked_at INTEGER NOT NULL,
  PRIMARY KEY (account, id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS scores (
  board TEXT NOT NULL,
  account TEXT NOT NULL,
  score INTEGER NOT NULL,
  posted_at INTEGER NOT NULL,
  PRIMARY KEY (board, account)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS scores_by_rank ON scores (board, score DESC, posted_at, account);
CREATE TABLE IF NOT EXISTS score_posts (
  id INTEGER PRIMARY KEY,
  board TEXT NOT NULL,
  account TEXT NOT NULL,
  score INTEGER NOT NULL,
  posted_at INTEGER NOT NULL,
  state TEXT NOT NULL,
  reason TEXT NOT NULL DEFAULT '',
  replay BLOB,
  decided_at INTEGER
);
CREATE INDEX IF NOT EXISTS score_posts_pending ON score_posts (state, id);
)sql";

/// The schema's version in `PRAGMA user_version`. 0: a new file, or one from before verified scores,
/// whose `scores` were ranked as posted.
constexpr int kSchemaVersion = 2;

// Scores ranked before the server verified replays were never re-simulated: they leave the ranking and
// stay on record as unverified, so an upgrade shows no score it cannot vouch for and loses none.
constexpr const char* kUnverify = R"sql(
INSERT INTO score_posts (board, account, score, posted_at, state, reason)
  SELECT board, account, score, posted_at, 'unverified', 'posted before scores were verified' FROM scores;
DELETE FROM scores;
)sql";

}  // namespace

struct SqliteStore::Impl {
    sqlite3* db = nullptr;
    ~Impl() { sqlite3_close(db); }
    bool exists(std::string_view name) {
        Statement s(db, "SELECT 1 FROM accounts WHERE name = ?1");
        return s.bind(1, name).step();
    }
};

SqliteStore::SqliteStore(const std::filesystem::path& file) : impl_(std::make_unique<Impl>()) {
    if (sqlite3_open_v2(file.c_str(), &impl_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        throw StoreError("cannot open " + file.string() + ": " + sqlite3_errmsg(impl_->db));
    sqlite3_busy_timeout(impl_->db, 5000);
    exec(impl_->db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    // One writer makes or upgrades the schema; a second process opening the same file waits for it.
    exec(impl_->db, "BEGIN IMMEDIATE");
    try {
        exec(impl_->db, kSchema);
        Statement version(impl_->db, "PRAGMA user_version");
        version.step();
        if (version.integer(0) < kSchemaVersion) {
            exec(impl_->db, kUnverify);
            exec(impl_->db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
        }
        exec(impl_->db, "COMMIT");
    } catch (...) {
        sqlite3_exec(impl_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

SqliteStore::~SqliteStore() = default;

bool SqliteStore::createAccount(std::string_view name, std::string_view passwordHash, std::string_view data) {
    std::lock_guard lock(mutex_);
    Statement s(impl_->db, "INSERT INTO accounts (name, password_hash, data) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING");
    s.bind(1, name).bind(2, passwordHash).bind(3, data).step();
    return s.changes() == 1;
}

std::optional<ServerStore::Account> SqliteStore::findAccount(std::string_view name) {
    std::lock_guard lock(mutex_);
    Statement s(impl_->db, "SELECT password_hash, data FROM accounts WHERE name = ?1");
    if (!s.bind(1, name).step()) return std::nullopt;
    return Account{s.text(0), s.text(1)};
}

bool SqliteStore::setData(std::string_view name, std::string_view data) {
    std::lock_guard lock(mutex_);
    Statement s(impl_->db, "UPDATE accounts SET data = ?2 WHERE name = ?1");
    s.bind(1, name).bind(2, data).step();
    return s.changes() == 1;
}

bool SqliteStore::unlock(std::string_view name, std::string_view achievement, std::int64_t now) {
    std::lock_guard lock(mutex_);
    if (!impl_->exists(name)) return false;
    Statement s(impl_->db, "INSERT INTO achievements (account, id, unlocked_at) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING");
    s.bind(1, name).bind(2, achievement).bind(3, now).step();
    return true;
}

std::vector<ServerStore::Achievement> SqliteStore::achievements(std::string_view name) {
    std::lock_guard lock(mutex_);
    Statement s(impl_->db, "SELECT id, unlocked_at FROM achievements WHERE account = ?1 ORDER BY unlocked_at, id");
    s.bind(1, name);
    std::vector<Achievement> out;
    while (s.step()) out.push_back({s.text(0), s.integer(1)});
    return out;
}

bool SqliteStore::postScore(std::string_view name, std::string_view board, std::int64_t score, std::int64_t now) {
    std::lock_guard lock(mutex_);
    if (!impl_->exists(name)) return false;
    Statement s(impl_->db,
                "INSERT INTO scores (board, account, score, posted_at) VALUES (?1, ?2, ?3, ?4) "
                "ON CONFLICT (board, account) DO UPDATE SET score = excluded.score, posted_at = excluded.posted_at "
                "WHERE excluded.score > scores.score");
    s.bind(1, board).bind(2, name).bind(3, score).bind(4, now).step();
    return true;
}

std::int64_t SqliteStore::addPendingScore(std::string_view name, std::string_view board, std::int64_t score,
                                          std::string_view replay, std::int64_t now) {
    std::lock_guard lock(mutex_);
    if (!impl_->exists(name)) return 0;
    Statement s(impl_->db, "INSERT INTO score_posts (board, account, score, posted_at, state, replay) "
                           "VALUES (?1, ?2, ?3, ?4, 'pending', ?5)");
    s.bind(1, board).bind(2, name).bind(3, score).bind(4, now).blob(5, replay).step();
    return sqlite3_last_insert_rowid(impl_->db);
}

std::vector<std::int64_t> SqliteStore::pendingIds(std::int64_t from, int limit) {
    std::lock_guard lock(mutex_);
    Statement s(impl_->db, "SELECT id FROM score_posts WHERE state = 'pending' AND id >= ?1 ORDER BY id LIMIT ?2");
    s.bind(1, from).bind(2, static_cast<std::int64_t>(limit));
    std::vector<std::int64_t> out;
    while (s.step()) out.push_back(s.integer(0));
    return out;
}

std::optional<ServerStore::PendingScore> SqliteStore::pendingScore(std::int64_t id) {
    std::lock_guard lock(mutex_);
    Statement s(impl_->db, "SELECT id, account, board, score, replay FROM score_posts WHERE state = 'pending' AND id = ?1");
    if (!s.bind(1, id).step()) return std::nullopt;
    return PendingScore{s.integer(0), s.text(1), s.text(2), s.integer(3), s.text(4)};
}

bool SqliteStore::finishScore(std::int64_t id, bool verified, std::string_view reason, std::int64_t now) {
    std::lock_guard lock(mutex_);
    exec(impl_->db, "BEGIN IMMEDIATE");
    try {
        Statement decide(impl_->db, "UPDATE score_posts SET state = ?2, reason = ?3, replay = NULL, decided_at = ?4 "
                                    "WHERE id = ?1 AND state = 'pending' RETURNING account, board, score, posted_at");
        decide.bind(1, id).bind(2, std::string_view(verified ? "verified" : "rejected")).bind(3, reason).bind(4, now);
        const bool decided = decide.step();
        const std::string account = decided ? decide.text(0) : "", board = decided ? decide.text(1) : "";
        const std::int64_t score = decided ? decide.integer(2) : 0, postedAt = decided ? decide.integer(3) : 0;
        while (decided && decide.step()) {
        }
        if (decided && verified) {
            // Ranked at the time it was posted, so a later verification does not lose a tie it had won.
            Statement rank(impl_->db,
                           "INSERT INTO scores (board, account, score, posted_at) VALUES (?1, ?2, ?3, ?4) "
                           "ON CONFLICT (board, account) DO UPDATE SET score = excluded.score, posted_at = excluded.posted_at "
                           "WHERE excluded.score > scores.score");
            rank.bind(1, board).bind(2, account).bind(3, score).bind(4, postedAt).step();
        }
        exec(impl_->db, "COMMIT");
        return decided;
    } catch (...) {
        sqlite3_exec(impl_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::optional<ServerStore::PostState> SqliteStore::postState(std::int64_t id) {
    std::lock_guard lock(mutex_);
    Statement s(impl_->db, "SELECT state, reason FROM score_posts WHERE id = ?1");
    if (!s.bind(1, id).step()) return std::nullopt;
    return PostState{s.text(0), s.text(1)};
}

std::optional<std::int64_t> SqliteStore::pendingBest(std::string_view board, std::string_view name) {
    std::lock_guard lock(mutex_);
    Statement s(impl_->db, "SELECT MAX(score), COUNT(*) FROM score_posts WHERE board = ?1 AND account = ?2 AND state = 'pending'");
    s.bind(1, board).bind(2, name).step();
    if (s.integer(1) == 0) return std::nullopt;
    return s.integer(0);
}

std::vector<ServerStore::Score> SqliteStore::topScores(std::string_view board, int limit) {
    std::lock_guard lock(mutex_);
    Statement s(impl_->db,
                "SELECT account, score FROM scores WHERE board = ?1 ORDER BY score DESC, posted_at, account LIMIT ?2");
    s.bind(1, board).bind(2, static_cast<std::int64_t>(limit));
    std::vector<Score> out;
    while (s.step()) {
        Score row{static_cast<std::int64_t>(out.size()) + 1, s.text(0), s.integer(1)};
        if (!out.empty() && out.back().score == row.score) row.rank = out.back().rank;
        out.push_back(std::move(row));
    }
    return out;
}

std::optional<ServerStore::Score> SqliteStore::rankOf(std::string_view board, std::string_view name) {
    std::lock_guard lock(mutex_);
    Statement mine(impl_->db, "SELECT score FROM scores WHERE board = ?1 AND account = ?2");
    if (!mine.bind(1, board).bind(2, name).step()) return std::nullopt;
    const std::int64_t score = mine.integer(0);
    Statement better(impl_->db, "SELECT COUNT(*) FROM scores WHERE board = ?1 AND score > ?2");
    better.bind(1, board).bind(2, score).step();
    return Score{better.integer(0) + 1, std::string(name), score};
}

std::vector<std::pair<std::string, std::int64_t>> SqliteStore::unlockCounts() {
    std::lock_guard lock(mutex_);
    Statement s(impl_->db, "SELECT id, COUNT(*) FROM achievements GROUP BY id ORDER BY id");
    std::vector<std::pair<std::string, std::int64_t>> out;
    while (s.step()) out.emplace_back(s.text(0), s.integer(1));
    return out;
}

ServerStore::Totals SqliteStore::totals() {
    std::lock_guard lock(mutex_);
    Statement a(impl_->db, "SELECT COUNT(*) FROM accounts");
    a.step();
    Statement b(impl_->db, "SELECT COUNT(*) FROM scores");
    b.step();
    Statement c(impl_->db, "SELECT COUNT(*) FROM score_posts WHERE state = 'pending'");
    c.step();
    return Totals{a.integer(0), b.integer(0), c.integer(0)};
}

}  // namespace server
