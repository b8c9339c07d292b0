#include "server/SqliteStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace server {

namespace {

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

// One connection to the file with its prepared statements, kept for the connection's life (a statement is
// prepared once, then only reset and bound again).
class SqliteStore::Connection {
public:
    Connection(const std::filesystem::path& file, bool writer) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StoreError("cannot open " + file.string() + ": " + why);
        }
        sqlite3_busy_timeout(db_, 5000);
        // FULL: a commit returns only once the log is on the disk, so an acknowledged write survives a
        // crash and a power cut. Readers never write (query_only makes sure).
        exec(db_, writer ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;" : "PRAGMA query_only=1;");
    }
    ~Connection() {
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db() const { return db_; }

    /// The prepared form of `sql`, made at its first use on this connection. One statement of a text is
    /// in use at a time on a connection.
    sqlite3_stmt* prepared(const char* sql) {
        const auto found = statements_.find(std::string_view(sql));
        if (found != statements_.end()) return found->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            throw StoreError(std::string("sqlite prepare: ") + sqlite3_errmsg(db_));
        statements_.emplace(sql, stmt);
        return stmt;
    }

private:
    sqlite3* db_ = nullptr;
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> statements_;
};

namespace {

using Connection = SqliteStore::Connection;

// A prepared statement used for one call: bound, stepped, and reset on every path.
class Statement {
public:
    Statement(Connection& db, const char* sql) : db_(db.db()), stmt_(db.prepared(sql)) {}
    ~Statement() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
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
    sqlite3_stmt* stmt_;
};

/// Ranks a score on its board: the account's best stays, a better one takes its place and time.
void rank(Connection& db, std::string_view board, std::string_view account, std::int64_t score, std::int64_t at) {
    Statement s(db,
                "INSERT INTO scores (board, account, score, posted_at) VALUES (?1, ?2, ?3, ?4) "
                "ON CONFLICT (board, account) DO UPDATE SET score = excluded.score, posted_at = excluded.posted_at "
                "WHERE excluded.score > scores.score");
    s.bind(1, board).bind(2, account).bind(3, score).bind(4, at).step();
}

bool exists(Connection& db, std::string_view name) {
    Statement s(db, "SELECT 1 FROM accounts WHERE name = ?1");
    return s.bind(1, name).step();
}

}  // namespace

// Reads go to a pool of connections, as many at once as there are connections: in WAL mode readers wait
// neither for each other nor for the writer, and each sees every write committed before it began.
// Writes go to one connection on a thread of its own, which takes every write waiting when it comes round,
// runs each in a savepoint of one transaction and commits them together: one sync to the disk for all of
// them. A write's caller is answered only after that commit, so an acknowledged write is on the disk; a
// write that fails is rolled back alone, and a commit that fails fails every write in it.
struct SqliteStore::Impl {
    struct Write {
        std::function<void(Connection&)> run;
        // Shared, so the writer's copy keeps it alive while it answers, when the caller may already have
        // woken up and let go of its own.
        std::shared_ptr<std::promise<void>> done;
    };

    Connection writer;
    std::mutex readMutex;
    std::condition_variable readFreed;
    std::vector<std::unique_ptr<Connection>> readers;

    std::mutex writeMutex;
    std::condition_variable writeWaiting;
    std::deque<Write*> writes;
    bool stopping = false;
    std::thread writing;

    Impl(const std::filesystem::path& file, int readerCount) : writer(file, true) {
        upgradeSchema();
        for (int i = 0; i < readerCount; ++i) readers.push_back(std::make_unique<Connection>(file, false));
        writing = std::thread([this] { writeLoop(); });
    }

    /// Makes or upgrades the schema on the writer's connection, before any reader opens and before the
    /// writing thread starts. A second process opening the same file waits for the first one's upgrade.
    void upgradeSchema() {
        exec(writer.db(), "BEGIN IMMEDIATE");
        try {
            exec(writer.db(), kSchema);
            bool old = false;
            {
                Statement version(writer, "PRAGMA user_version");
                version.step();
                old = version.integer(0) < kSchemaVersion;
            }
            if (old) {
                exec(writer.db(), kUnverify);
                exec(writer.db(), ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
            }
            exec(writer.db(), "COMMIT");
        } catch (...) {
            sqlite3_exec(writer.db(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    ~Impl() {
        {
            std::lock_guard lock(writeMutex);
            stopping = true;
        }
        writeWaiting.notify_one();
        writing.join();
    }

    template <class F>
    auto read(F&& f) {
        std::unique_ptr<Connection> db;
        {
            std::unique_lock lock(readMutex);
            readFreed.wait(lock, [&] { return !readers.empty(); });
            db = std::move(readers.back());
            readers.pop_back();
        }
        struct Return {
            Impl& impl;
            std::unique_ptr<Connection>& db;
            ~Return() {
                {
                    std::lock_guard lock(impl.readMutex);
                    impl.readers.push_back(std::move(db));
                }
                impl.readFreed.notify_one();
            }
        } giveBack{*this, db};
        return f(*db);
    }

    template <class F>
    auto write(F&& f) {
        using R = decltype(f(writer));
        R result{};
        Write w{[&](Connection& db) { result = f(db); }, std::make_shared<std::promise<void>>()};
        std::future<void> done = w.done->get_future();
        {
            std::lock_guard lock(writeMutex);
            writes.push_back(&w);
        }
        writeWaiting.notify_one();
        done.get();   // rethrows the write's or the commit's failure
        return result;
    }

    void writeLoop() {
        constexpr std::size_t kLargestBatch = 512;
        for (;;) {
            std::vector<Write*> batch;
            {
                std::unique_lock lock(writeMutex);
                writeWaiting.wait(lock, [&] { return stopping || !writes.empty(); });
                if (writes.empty()) return;   // stopping, and nothing left to write
                while (!writes.empty() && batch.size() < kLargestBatch) {
                    batch.push_back(writes.front());
                    writes.pop_front();
                }
            }
            commit(batch);
        }
    }

    void commit(const std::vector<Write*>& batch) {
        std::vector<std::exception_ptr> failed(batch.size());
        try {
            exec(writer.db(), "BEGIN IMMEDIATE");
        } catch (...) {
            for (Write* w : batch) answer(w, std::current_exception());
            return;
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            try {
                exec(writer.db(), "SAVEPOINT one");
                try {
                    batch[i]->run(writer);
                } catch (...) {
                    failed[i] = std::current_exception();
                    exec(writer.db(), "ROLLBACK TO one");
                }
                exec(writer.db(), "RELEASE one");
            } catch (...) {
                if (!failed[i]) failed[i] = std::current_exception();
            }
            if (sqlite3_get_autocommit(writer.db())) {
                // Some failures (a full disk, an I/O error) roll the whole transaction back: every write
                // of the batch is lost with it, and the ones after are not tried.
                const std::exception_ptr why =
                    failed[i] ? failed[i] : std::make_exception_ptr(StoreError("sqlite: the transaction ended early"));
                for (Write* w : batch) answer(w, why);
                return;
            }
        }
        std::exception_ptr commitFailed;
        try {
            exec(writer.db(), "COMMIT");
        } catch (...) {
            commitFailed = std::current_exception();
            sqlite3_exec(writer.db(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        for (std::size_t i = 0; i < batch.size(); ++i) answer(batch[i], failed[i] ? failed[i] : commitFailed);
    }

    /// Wakes the write's caller: with its failure, or done when `failure` is null.
    static void answer(Write* w, std::exception_ptr failure) {
        const std::shared_ptr<std::promise<void>> done = w->done;   // `w` may go the moment it is answered
        if (failure) done->set_exception(std::move(failure));
        else done->set_value();
    }
};

SqliteStore::SqliteStore(const std::filesystem::path& file)
    : impl_(std::make_unique<Impl>(file, std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 2, 16))) {}

SqliteStore::~SqliteStore() = default;

bool SqliteStore::createAccount(std::string_view name, std::string_view passwordHash, std::string_view data) {
    return impl_->write([&](Connection& db) {
        Statement s(db, "INSERT INTO accounts (name, password_hash, data) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING");
        s.bind(1, name).bind(2, passwordHash).bind(3, data).step();
        return s.changes() == 1;
    });
}

std::optional<ServerStore::Account> SqliteStore::findAccount(std::string_view name) {
    return impl_->read([&](Connection& db) -> std::optional<Account> {
        Statement s(db, "SELECT password_hash, data FROM accounts WHERE name = ?1");
        if (!s.bind(1, name).step()) return std::nullopt;
        return Account{s.text(0), s.text(1)};
    });
}

bool SqliteStore::setData(std::string_view name, std::string_view data) {
    return impl_->write([&](Connection& db) {
        Statement s(db, "UPDATE accounts SET data = ?2 WHERE name = ?1");
        s.bind(1, name).bind(2, data).step();
        return s.changes() == 1;
    });
}

bool SqliteStore::unlock(std::string_view name, std::string_view achievement, std::int64_t now) {
    return impl_->write([&](Connection& db) {
        if (!exists(db, name)) return false;
        Statement s(db, "INSERT INTO achievements (account, id, unlocked_at) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING");
        s.bind(1, name).bind(2, achievement).bind(3, now).step();
        return true;
    });
}

std::vector<ServerStore::Achievement> SqliteStore::achievements(std::string_view name) {
    return impl_->read([&](Connection& db) {
        Statement s(db, "SELECT id, unlocked_at FROM achievements WHERE account = ?1 ORDER BY unlocked_at, id");
        s.bind(1, name);
        std::vector<Achievement> out;
        while (s.step()) out.push_back({s.text(0), s.integer(1)});
        return out;
    });
}

bool SqliteStore::postScore(std::string_view name, std::string_view board, std::int64_t score, std::int64_t now) {
    return impl_->write([&](Connection& db) {
        if (!exists(db, name)) return false;
        rank(db, board, name, score, now);
        return true;
    });
}

std::int64_t SqliteStore::addPendingScore(std::string_view name, std::string_view board, std::int64_t score,
                                          std::string_view replay, std::int64_t now) {
    return impl_->write([&](Connection& db) -> std::int64_t {
        if (!exists(db, name)) return 0;
        Statement s(db, "INSERT INTO score_posts (board, account, score, posted_at, state, replay) "
                        "VALUES (?1, ?2, ?3, ?4, 'pending', ?5)");
        s.bind(1, board).bind(2, name).bind(3, score).bind(4, now).blob(5, replay).step();
        return sqlite3_last_insert_rowid(db.db());
    });
}

std::vector<std::int64_t> SqliteStore::pendingIds(std::int64_t from, int limit) {
    return impl_->read([&](Connection& db) {
        Statement s(db, "SELECT id FROM score_posts WHERE state = 'pending' AND id >= ?1 ORDER BY id LIMIT ?2");
        s.bind(1, from).bind(2, static_cast<std::int64_t>(limit));
        std::vector<std::int64_t> out;
        while (s.step()) out.push_back(s.integer(0));
        return out;
    });
}

std::optional<ServerStore::PendingScore> SqliteStore::pendingScore(std::int64_t id) {
    return impl_->read([&](Connection& db) -> std::optional<PendingScore> {
        Statement s(db, "SELECT id, account, board, score, replay FROM score_posts WHERE state = 'pending' AND id = ?1");
        if (!s.bind(1, id).step()) return std::nullopt;
        return PendingScore{s.integer(0), s.text(1), s.text(2), s.integer(3), s.text(4)};
    });
}

bool SqliteStore::finishScore(std::int64_t id, bool verified, std::string_view reason, std::int64_t now) {
    // Both statements run in one write, so the decision and the ranking commit or fail together.
    return impl_->write([&](Connection& db) {
        std::string account, board;
        std::int64_t score = 0, postedAt = 0;
        bool decided = false;
        {
            Statement decide(db, "UPDATE score_posts SET state = ?2, reason = ?3, replay = NULL, decided_at = ?4 "
                                 "WHERE id = ?1 AND state = 'pending' RETURNING account, board, score, posted_at");
            decide.bind(1, id).bind(2, std::string_view(verified ? "verified" : "rejected")).bind(3, reason).bind(4, now);
            decided = decide.step();
            if (decided) {
                account = decide.text(0);
                board = decide.text(1);
                score = decide.integer(2);
                postedAt = decide.integer(3);
                while (decide.step()) {
                }
            }
        }
        if (decided && verified) {
            // Ranked at the time it was posted, so a later verification does not lose a tie it had won.
            rank(db, board, account, score, postedAt);
        }
        return decided;
    });
}

std::optional<ServerStore::PostState> SqliteStore::postState(std::int64_t id) {
    return impl_->read([&](Connection& db) -> std::optional<PostState> {
        Statement s(db, "SELECT state, reason FROM score_posts WHERE id = ?1");
        if (!s.bind(1, id).step()) return std::nullopt;
        return PostState{s.text(0), s.text(1)};
    });
}

std::optional<std::int64_t> SqliteStore::pendingBest(std::string_view board, std::string_view name) {
    return impl_->read([&](Connection& db) -> std::optional<std::int64_t> {
        Statement s(db, "SELECT MAX(score), COUNT(*) FROM score_posts WHERE board = ?1 AND account = ?2 AND state = 'pending'");
        s.bind(1, board).bind(2, name).step();
        if (s.integer(1) == 0) return std::nullopt;
        return s.integer(0);
    });
}

std::vector<ServerStore::Score> SqliteStore::topScores(std::string_view board, int limit) {
    return impl_->read([&](Connection& db) {
        Statement s(db,
                    "SELECT account, score FROM scores WHERE board = ?1 ORDER BY score DESC, posted_at, account LIMIT ?2");
        s.bind(1, board).bind(2, static_cast<std::int64_t>(limit));
        std::vector<Score> out;
        while (s.step()) {
            Score row{static_cast<std::int64_t>(out.size()) + 1, s.text(0), s.integer(1)};
            if (!out.empty() && out.back().score == row.score) row.rank = out.back().rank;
            out.push_back(std::move(row));
        }
        return out;
    });
}

std::optional<ServerStore::Score> SqliteStore::rankOf(std::string_view board, std::string_view name) {
    return impl_->read([&](Connection& db) -> std::optional<Score> {
        // One read transaction for both steps, so the count is of the same scores the player's was read from.
        exec(db.db(), "BEGIN");
        struct End {
            sqlite3* db;
            ~End() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
        } end{db.db()};
        std::int64_t score = 0;
        {
            Statement mine(db, "SELECT score FROM scores WHERE board = ?1 AND account = ?2");
            if (!mine.bind(1, board).bind(2, name).step()) return std::nullopt;
            score = mine.integer(0);
        }
        Statement better(db, "SELECT COUNT(*) FROM scores WHERE board = ?1 AND score > ?2");
        better.bind(1, board).bind(2, score).step();
        return Score{better.integer(0) + 1, std::string(name), score};
    });
}

std::vector<std::pair<std::string, std::int64_t>> SqliteStore::unlockCounts() {
    return impl_->read([&](Connection& db) {
        Statement s(db, "SELECT id, COUNT(*) FROM achievements GROUP BY id ORDER BY id");
        std::vector<std::pair<std::string, std::int64_t>> out;
        while (s.step()) out.emplace_back(s.text(0), s.integer(1));
        return out;
    });
}

ServerStore::Totals SqliteStore::totals() {
    return impl_->read([&](Connection& db) {
        Statement s(db, "SELECT (SELECT COUNT(*) FROM accounts), (SELECT COUNT(*) FROM scores), "
                        "(SELECT COUNT(*) FROM score_posts WHERE state = 'pending')");
        s.step();
        return Totals{s.integer(0), s.integer(1), s.integer(2)};
    });
}

}  // namespace server
