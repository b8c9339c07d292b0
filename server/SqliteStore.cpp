/*
 * Carries out each store operation as one or two prepared SQL statements on a single SQLite
 * connection. The public operations take the mutex first and build their Statement after it, so
 * the statement is finalised before the lock is released. The connection is opened without
 * SQLite's own locking (NOMUTEX) and depends on that order. Values reach the SQL only through
 * bind, and an SQLite error while preparing, binding or stepping leaves as a StoreError.
 */
#include "server/SqliteStore.h"

#include <sqlite3.h>

namespace server {

namespace {

// One prepared statement for one call: bound, stepped, and finalised on every path.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // When preparing fails SQLite leaves stmt_ null, so nothing leaks although a throwing
        // constructor skips the destructor.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail("prepare");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive this call.
        // Indexes count from 1, matching ?1 in the SQL.
        if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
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
        // A database still locked by another process after the busy timeout ends here too, as a
        // StoreError.
        fail("step");
        return false;
    }
    std::string text(int column) const {
        // Pointer plus byte count keeps zero bytes inside a data text. SQLite gives a null pointer
        // for NULL and for a zero-length blob; both become an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    // Counts the rows of the connection's latest finished INSERT, UPDATE or DELETE, so read it
    // after step() and under the same lock.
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
        // The text is copied first because message is SQLite's memory and is freed before the
        // throw.
        std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw StoreError("sqlite: " + text);
    }
}

// Run at every start, hence IF NOT EXISTS throughout. No foreign key ties achievements or scores
// to accounts, so unlock and postScore check the account themselves. The index has the same order
// as the ORDER BY in topScores, which lets SQLite read the best rows without sorting the board;
// change both together.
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
)sql";

}  // namespace

struct SqliteStore::Impl {
    sqlite3* db = nullptr;
    ~Impl() { sqlite3_close(db); }
    // The caller must already hold the mutex; taking it here would deadlock, since it is not
    // recursive.
    bool exists(std::string_view name) {
        Statement s(db, "SELECT 1 FROM accounts WHERE name = ?1");
        return s.bind(1, name).step();
    }
};

SqliteStore::SqliteStore(const std::filesystem::path& file) : impl_(std::make_unique<Impl>()) {
    // SQLite usually hands back a handle even when opening fails. It supplies the error text here,
    // and Impl's destructor closes it as the exception leaves.
    if (sqlite3_open_v2(file.c_str(), &impl_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        throw StoreError("cannot open " + file.string() + ": " + sqlite3_errmsg(impl_->db));
    sqlite3_busy_timeout(impl_->db, 5000);
    exec(impl_->db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    exec(impl_->db, kSchema);
}

SqliteStore::~SqliteStore() = default;

bool SqliteStore::createAccount(std::string_view name, std::string_view passwordHash, std::string_view data) {
    std::lock_guard lock(mutex_);
    Statement s(impl_->db, "INSERT INTO accounts (name, password_hash, data) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING");
    s.bind(1, name).bind(2, passwordHash).bind(3, data).step();
    // A taken name makes the INSERT do nothing, so the count is 0 and the stored account stays as
    // it was.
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
    // SQLite counts matched rows even if the new value equals the old one, so saving the same data
    // again still returns true.
    return s.changes() == 1;
}

bool SqliteStore::unlock(std::string_view name, std::string_view achievement, std::int64_t now) {
    std::lock_guard lock(mutex_);
    // The INSERT alone could not tell a missing account from an achievement already held, and it
    // would store rows for unknown names.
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
    // With 500 stored, posting 300 or 500 changes neither score nor time, while 501 replaces both.
    // Keeping the old time on an equal score preserves the player's place among ties.
    Statement s(impl_->db,
                "INSERT INTO scores (board, account, score, posted_at) VALUES (?1, ?2, ?3, ?4) "
                "ON CONFLICT (board, account) DO UPDATE SET score = excluded.score, posted_at = excluded.posted_at "
                "WHERE excluded.score > scores.score");
    s.bind(1, board).bind(2, name).bind(3, score).bind(4, now).step();
    return true;
}

std::vector<ServerStore::Score> SqliteStore::topScores(std::string_view board, int limit) {
    std::lock_guard lock(mutex_);
    Statement s(impl_->db,
                "SELECT account, score FROM scores WHERE board = ?1 ORDER BY score DESC, posted_at, account LIMIT ?2");
    // SQLite reads a negative LIMIT as no limit at all.
    s.bind(1, board).bind(2, static_cast<std::int64_t>(limit));
    std::vector<Score> out;
    while (s.step()) {
        // The rank starts as the row's position and is taken from the row before on an equal
        // score: 90, 80, 80, 70 get ranks 1, 2, 2, 4.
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
    // Counting only strictly higher scores gives the same ranks as topScores: in 90, 80, 80, 70 a
    // player with 80 has one score above and gets rank 2.
    Statement better(impl_->db, "SELECT COUNT(*) FROM scores WHERE board = ?1 AND score > ?2");
    better.bind(1, board).bind(2, score).step();
    return Score{better.integer(0) + 1, std::string(name), score};
}

std::vector<std::pair<std::string, std::int64_t>> SqliteStore::unlockCounts() {
    std::lock_guard lock(mutex_);
    // Achievements that nobody has unlocked have no rows and are absent from the result, not
    // listed with 0.
    Statement s(impl_->db, "SELECT id, COUNT(*) FROM achievements GROUP BY id ORDER BY id");
    std::vector<std::pair<std::string, std::int64_t>> out;
    while (s.step()) out.emplace_back(s.text(0), s.integer(1));
    return out;
}

ServerStore::Totals SqliteStore::totals() {
    std::lock_guard lock(mutex_);
    Statement a(impl_->db, "SELECT COUNT(*) FROM accounts");
    // COUNT(*) without GROUP BY yields one row even for an empty table, so the result of step()
    // needs no check.
    a.step();
    Statement b(impl_->db, "SELECT COUNT(*) FROM scores");
    b.step();
    return Totals{a.integer(0), b.integer(0)};
}

}  // namespace server
