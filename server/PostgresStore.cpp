/*
 * Keeps accounts, achievements, score posts and rankings in PostgreSQL through a fixed pool of
 * libpq connections. The constructor opens the pool and brings the schema up to date; after that
 * each public method borrows one connection for its whole duration, runs parameterised statements
 * on it and turns the rows into the store's value types. The idle list, its mutex and its
 * condition variable are the state that request threads share, while a borrowed connection and its
 * prepared statements belong to one thread. Rules that must hold between processes, such as one
 * decision per post, rest on SQL conditions and constraints instead of locks in memory.
 */
#include "server/PostgresStore.h"

#include <libpq-fe.h>

#include <charconv>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace server {

// A connection with the statements prepared on it so far: the server's name of each, by its SQL text.
struct PostgresStore::Connection {
    // The transparent hash, together with std::equal_to<>, lets a lookup by string_view run
    // without building a std::string for the SQL text on every call.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // Owned here. It stays null until the connect succeeds, and PQfinish accepts null, so a
    // Connection whose connect threw can still be destroyed.
    PGconn* conn = nullptr;
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> prepared;
    ~Connection() { PQfinish(conn); }
};

namespace {

// One result, cleared on every path.
class Result {
public:
    // Takes ownership of the result; copying is deleted because two owners would clear it twice.
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    int rows() const { return PQntuples(r_); }
    // Takes the length from libpq instead of looking for a terminator, so a value with zero bytes
    // inside comes back whole. An SQL NULL reads as an empty string.
    std::string text(int row, int column) const {
        return std::string(PQgetvalue(r_, row, column), static_cast<std::size_t>(PQgetlength(r_, row, column)));
    }
    // Parses decimal text, so it works on results fetched in text format, not on binary ones. An
    // SQL NULL has length 0, nothing is parsed and the answer is 0; where that differs from a real
    // 0, the query has to tell them apart.
    std::int64_t integer(int row, int column) const {
        std::int64_t v = 0;
        const char* p = PQgetvalue(r_, row, column);
        std::from_chars(p, p + PQgetlength(r_, row, column), v);
        return v;
    }
    // The count comes as text and is empty for commands that have none, which reads as 0. An
    // INSERT that met ON CONFLICT DO NOTHING reports "0", one that added its row "1".
    long affected() const {
        const char* n = PQcmdTuples(r_);
        return n && *n ? std::strtol(n, nullptr, 10) : 0;
    }

private:
    PGresult* r_;
};

// A parameter of a statement: text, or bytes sent in binary (format 1) so any byte survives.
struct Param {
    std::string value;
    bool binary = false;
};

// A text parameter is read up to its first zero byte and its length is ignored by libpq; content
// that may hold such bytes has to go through bytes().
Param text(std::string_view v) { return {std::string(v), false}; }
Param bytes(std::string_view v) { return {std::string(v), true}; }
// Sent as decimal text; the server converts it to the type it infers for the placeholder.
Param number(std::int64_t v) { return {std::to_string(v), false}; }

// Run at every start, so each statement must be harmless when its object exists. The key (board,
// account) keeps one ranked score per account and board and is what the ON CONFLICT clauses of the
// score statements name. No foreign key ties rows to accounts, so the inserting statements check
// the account themselves. `replay` may be null because a decided post drops it.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  name TEXT PRIMARY KEY,
  password_hash TEXT NOT NULL,
  data BYTEA NOT NULL
);
CREATE TABLE IF NOT EXISTS achievements (
  account TEXT NOT NULL,
  id TEXT NOT NULL,
  unlocked_at BIGINT NOT NULL,
  PRIMARY KEY (account, id)
);
CREATE TABLE IF NOT EXISTS scores (
  board TEXT NOT NULL,
  account TEXT NOT NULL,
  score BIGINT NOT NULL,
  posted_at BIGINT NOT NULL,
  PRIMARY KEY (board, account)
);
CREATE INDEX IF NOT EXISTS scores_by_rank ON scores (board, score DESC, posted_at, account);
CREATE TABLE IF NOT EXISTS score_posts (
  id BIGSERIAL PRIMARY KEY,
  board TEXT NOT NULL,
  account TEXT NOT NULL,
  score BIGINT NOT NULL,
  posted_at BIGINT NOT NULL,
  state TEXT NOT NULL,
  reason TEXT NOT NULL DEFAULT '',
  replay BYTEA,
  decided_at BIGINT
);
CREATE INDEX IF NOT EXISTS score_posts_pending ON score_posts (state, id);
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);
)sql";

/// The schema's version in `schema_version`; none there: a new database, or one from before verified
/// scores, whose `scores` were ranked as posted.
constexpr int kSchemaVersion = 2;

// Scores ranked before the server verified replays were never re-simulated: they leave the ranking and
// stay on record as unverified, so an upgrade shows no score it cannot vouch for and loses none.
constexpr const char* kUnverify = R"sql(
BEGIN;
INSERT INTO score_posts (board, account, score, posted_at, state, reason)
  SELECT board, account, score, posted_at, 'unverified', 'posted before scores were verified' FROM scores;
DELETE FROM scores;
DELETE FROM schema_version;
INSERT INTO schema_version (version) VALUES (2);
COMMIT;
)sql";

// Returns an open connection that the caller must finish, or throws. A failed attempt still yields
// a connection object, and its message lives inside it, so the text is copied before PQfinish.
PGconn* connect(const std::string& conninfo) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string why = PQerrorMessage(conn);
        PQfinish(conn);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        throw StoreError("postgres: " + why);
    }
    return conn;
}

}  // namespace

// A connection borrowed from the pool for one call.
class PostgresStore::Lease {
public:
    // Waits without a time limit until a connection is idle. A method must not take a second lease
    // while it holds one: with a pool of one it would wait for itself.
    explicit Lease(PostgresStore& store) : store_(store) {
        std::unique_lock lock(store_.mutex_);
        store_.freed_.wait(lock, [&] { return !store_.idle_.empty(); });
        conn_ = std::move(store_.idle_.back());
        store_.idle_.pop_back();
    }
    // Runs on exceptions too, so the pool never shrinks. A connection that broke goes back as it
    // is, and the next run() that fails on it resets it.
    ~Lease() {
        std::lock_guard lock(store_.mutex_);
        store_.idle_.push_back(std::move(conn_));
        store_.freed_.notify_one();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    /// Runs `sql` with `params` ($1, $2, ...), prepared once per connection; binary results
    /// off, so every value comes back as text, but `bytesResult` asks for binary results so a BYTEA column
    /// comes back as its bytes (and a TEXT one as its bytes too).
    Result run(const char* sql, std::initializer_list<Param> params, bool bytesResult = false) {
        // At most two rounds. The second comes only when the connection itself was lost and could
        // be reopened; an SQL error on a working connection throws at once.
        for (int attempt = 0;; ++attempt) {
            std::vector<const char*> values;
            std::vector<int> lengths, formats;
            for (const Param& p : params) {
                // Points into the caller's parameters, which live until the call ends; nothing is
                // copied.
                values.push_back(p.value.data());
                lengths.push_back(static_cast<int>(p.value.size()));
                formats.push_back(p.binary ? 1 : 0);
            }
            std::string why;
            const std::string* name = prepare(sql, static_cast<int>(values.size()), why);
            if (name) {
                PGresult* r = PQexecPrepared(conn_->conn, name->c_str(), static_cast<int>(values.size()), values.data(),
                                             lengths.data(), formats.data(), bytesResult ? 1 : 0);
                const ExecStatusType status = PQresultStatus(r);
                if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return Result(r);
                // The message belongs to the result, so it is copied before the clear.
                why = PQresultErrorMessage(r);
                PQclear(r);
            }
            if (attempt == 0 && PQstatus(conn_->conn) != CONNECTION_OK) {
                PQreset(conn_->conn);
                conn_->prepared.clear();   // a new session knows none of them
                if (PQstatus(conn_->conn) == CONNECTION_OK) continue;
            }
            while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
            throw StoreError("postgres: " + why);
        }
    }

    /// Runs several statements without parameters (the schema).
    void script(const char* sql) {
        // PQexec accepts several statements in one string, which the prepared path does not.
        // Without a BEGIN of their own they run as one transaction, so kSchema is applied whole or
        // not at all. The returned status is that of the last statement run, or of the first that
        // failed.
        PGresult* r = PQexec(conn_->conn, sql);
        const ExecStatusType status = PQresultStatus(r);
        std::string why = PQresultErrorMessage(r);
        PQclear(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw StoreError("postgres: " + why);
    }

private:
    /// The name `sql` is prepared under on this connection (prepared now if it was not); null with `why`
    /// when the server refused it.
    const std::string* prepare(const char* sql, int parameters, std::string& why) {
        const auto found = conn_->prepared.find(std::string_view(sql));
        if (found != conn_->prepared.end()) return &found->second;
        // Names count up with the map: s0, s1, s2. They stay unique because entries are added only
        // after a successful prepare and removed only all together, when a reset ends the session
        // that knew them.
        std::string name(1, 's');
        name += std::to_string(conn_->prepared.size());
        PGresult* r = PQprepare(conn_->conn, name.c_str(), sql, parameters, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) why = PQresultErrorMessage(r);
        PQclear(r);
        if (!ok) return nullptr;
        // Map elements do not move when the table grows, so the pointer holds until the map is
        // cleared.
        return &conn_->prepared.emplace(sql, name).first->second;
    }

    PostgresStore& store_;
    std::unique_ptr<Connection> conn_;
};

// Connects the whole pool up front, so an unreachable database fails here and not at the first
// request.
PostgresStore::PostgresStore(const std::string& conninfo, int connections) {
    // An empty pool would leave every lease waiting forever, so 0 or -5 becomes 1.
    if (connections < 1) connections = 1;
    for (int i = 0; i < connections; ++i) {
        auto c = std::make_unique<Connection>();
        c->conn = connect(conninfo);
        PQsetNoticeProcessor(c->conn, [](void*, const char*) {}, nullptr);  // "already exists" notices
        idle_.push_back(std::move(c));
    }
    // Taken after the pool is filled and held to the end: an advisory lock belongs to its session,
    // so lock and unlock must use the same connection.
    Lease lease(*this);
    // Two processes may start at once on a new database: the schema is made under an advisory lock.
    lease.run("SELECT pg_advisory_lock(7157001)", {});
    try {
        lease.script(kSchema);
        Result version = lease.run("SELECT COALESCE(MAX(version), 0) FROM schema_version", {});
        // An empty version table gives 0, and 0 < 2 moves the old scores out and records 2. A
        // second process, let in after the unlock, reads 2 and skips this, so the move happens
        // once.
        if (version.integer(0, 0) < kSchemaVersion) {
            try {
                lease.script(kUnverify);
            } catch (...) {
                // kUnverify opens its own transaction; after a failure inside it the session
                // refuses everything but its end, the unlock below included.
                lease.script("ROLLBACK");
                throw;
            }
        }
    } catch (...) {
        lease.run("SELECT pg_advisory_unlock(7157001)", {});
        throw;
    }
    lease.run("SELECT pg_advisory_unlock(7157001)", {});
}

// Defined here because destroying the pool needs the complete Connection, which the header only
// declares.
PostgresStore::~PostgresStore() = default;

// False when the name is taken; the existing account keeps its password hash and data.
bool PostgresStore::createAccount(std::string_view name, std::string_view passwordHash, std::string_view data) {
    Lease l(*this);
    return l.run("INSERT INTO accounts (name, password_hash, data) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
                 {text(name), text(passwordHash), bytes(data)})
               .affected() == 1;
}

std::optional<ServerStore::Account> PostgresStore::findAccount(std::string_view name) {
    Lease l(*this);
    // Binary results: the data column comes back as its bytes, the text column as its own bytes.
    Result r = l.run("SELECT password_hash, data FROM accounts WHERE name = $1", {text(name)}, true);
    if (r.rows() == 0) return std::nullopt;
    return Account{r.text(0, 0), r.text(0, 1)};
}

// An UPDATE counts the rows it matched even when the data is the same, so false means there is no
// such account.
bool PostgresStore::setData(std::string_view name, std::string_view data) {
    Lease l(*this);
    return l.run("UPDATE accounts SET data = $2 WHERE name = $1", {text(name), bytes(data)}).affected() == 1;
}

// True when the account has the achievement afterwards, newly or from before; a repeat keeps the
// first unlock time. The second query runs only if nothing was inserted, to tell a repeat (true)
// from an unknown account (false).
bool PostgresStore::unlock(std::string_view name, std::string_view achievement, std::int64_t now) {
    Lease l(*this);
    return l.run("INSERT INTO achievements (account, id, unlocked_at) SELECT name, $2, $3 FROM accounts "
                 "WHERE name = $1 ON CONFLICT DO NOTHING",
                 {text(name), text(achievement), number(now)})
                   .affected() == 1 ||
           l.run("SELECT 1 FROM accounts WHERE name = $1", {text(name)}).rows() == 1;
}

std::vector<ServerStore::Achievement> PostgresStore::achievements(std::string_view name) {
    Lease l(*this);
    Result r = l.run("SELECT id, unlocked_at FROM achievements WHERE account = $1 ORDER BY unlocked_at, id COLLATE \"C\"", {text(name)});
    std::vector<Achievement> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back({r.text(i, 0), r.integer(i, 1)});
    return out;
}

// True means the account exists, not that the ranking changed. With 500 stored, a post of 300 or
// another 500 leaves the row alone; the equal one thus keeps its earlier time, which decides the
// order among ties.
bool PostgresStore::postScore(std::string_view name, std::string_view board, std::int64_t score, std::int64_t now) {
    Lease l(*this);
    if (l.run("SELECT 1 FROM accounts WHERE name = $1", {text(name)}).rows() == 0) return false;
    l.run("INSERT INTO scores (board, account, score, posted_at) VALUES ($1, $2, $3, $4) "
          "ON CONFLICT (board, account) DO UPDATE SET score = excluded.score, posted_at = excluded.posted_at "
          "WHERE excluded.score > scores.score",
          {text(board), text(name), number(score), number(now)});
    return true;
}

// Selecting from accounts makes the insert add nothing for an unknown name. Serial ids start at 1,
// which leaves 0 free to mean that.
std::int64_t PostgresStore::addPendingScore(std::string_view name, std::string_view board, std::int64_t score,
                                            std::string_view replay, std::int64_t now) {
    Lease l(*this);
    Result r = l.run("INSERT INTO score_posts (board, account, score, posted_at, state, replay) "
                     "SELECT $1, name, $3, $4, 'pending', $5 FROM accounts WHERE name = $2 RETURNING id",
                     {text(board), text(name), number(score), number(now), bytes(replay)});
    return r.rows() == 1 ? r.integer(0, 0) : 0;
}

// `from` is inclusive: to read on after a batch, pass its last id plus one.
std::vector<std::int64_t> PostgresStore::pendingIds(std::int64_t from, int limit) {
    Lease l(*this);
    Result r = l.run("SELECT id FROM score_posts WHERE state = 'pending' AND id >= $1 ORDER BY id LIMIT $2",
                     {number(from), number(limit)});
    std::vector<std::int64_t> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back(r.integer(i, 0));
    return out;
}

// Two queries, because the result format applies to all columns: integer() needs text, the replay
// needs binary.
std::optional<ServerStore::PendingScore> PostgresStore::pendingScore(std::int64_t id) {
    Lease l(*this);
    Result rows = l.run("SELECT id, account, board, score FROM score_posts WHERE state = 'pending' AND id = $1", {number(id)});
    if (rows.rows() == 0) return std::nullopt;
    // Numbers and names come back as text; the replay, asked for apart, as its bytes.
    Result replay = l.run("SELECT replay FROM score_posts WHERE id = $1 AND state = 'pending'", {number(id)}, true);
    if (replay.rows() == 0) return std::nullopt;   // decided in between
    return PendingScore{rows.integer(0, 0), rows.text(0, 1), rows.text(0, 2), rows.integer(0, 3), replay.text(0, 0)};
}

// The update locks the post's row. A second decider waits, finds it no longer pending, ranks
// nothing and gets false. The ranking takes the time of the post, not of the decision, so a wait
// for verification costs no place among ties.
bool PostgresStore::finishScore(std::int64_t id, bool verified, std::string_view reason, std::int64_t now) {
    Lease l(*this);
    // One statement, so the decision and the ranking commit together and only one decider ranks it.
    Result r = l.run(
        "WITH decided AS (UPDATE score_posts SET state = $2, reason = $3, replay = NULL, decided_at = $4 "
        "  WHERE id = $1 AND state = 'pending' RETURNING account, board, score, posted_at), "
        "ranked AS (INSERT INTO scores (board, account, score, posted_at) "
        "  SELECT board, account, score, posted_at FROM decided WHERE $2 = 'verified' "
        "  ON CONFLICT (board, account) DO UPDATE SET score = excluded.score, posted_at = excluded.posted_at "
        "  WHERE excluded.score > scores.score) "
        "SELECT COUNT(*) FROM decided",
        {number(id), text(verified ? "verified" : "rejected"), text(reason), number(now)});
    return r.integer(0, 0) == 1;
}

std::optional<ServerStore::PostState> PostgresStore::postState(std::int64_t id) {
    Lease l(*this);
    Result r = l.run("SELECT state, reason FROM score_posts WHERE id = $1", {number(id)});
    if (r.rows() == 0) return std::nullopt;
    return PostState{r.text(0, 0), r.text(0, 1)};
}

// An aggregate without GROUP BY returns one row even when nothing matches, with a null maximum
// that would read as 0. The count tells that from a real best of 0.
std::optional<std::int64_t> PostgresStore::pendingBest(std::string_view board, std::string_view name) {
    Lease l(*this);
    Result r = l.run("SELECT MAX(score), COUNT(*) FROM score_posts WHERE board = $1 AND account = $2 AND state = 'pending'",
                     {text(board), text(name)});
    if (r.integer(0, 1) == 0) return std::nullopt;
    return r.integer(0, 0);
}

// Equal scores share a rank: 900, 700, 700, 500 give 1, 2, 2, 4. Ranks are computed before the
// limit cuts the list, and ties are listed by earlier post, then by name in byte order.
std::vector<ServerStore::Score> PostgresStore::topScores(std::string_view board, int limit) {
    Lease l(*this);
    Result r = l.run("SELECT account, score, RANK() OVER (ORDER BY score DESC) FROM scores WHERE board = $1 "
                     "ORDER BY score DESC, posted_at, account COLLATE \"C\" LIMIT $2",
                     {text(board), number(limit)});
    std::vector<Score> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back({r.integer(i, 2), r.text(i, 0), r.integer(i, 1)});
    return out;
}

// One plus the number of strictly higher scores, which agrees with RANK() in topScores: in 900,
// 700, 700 both 700s have one above them and get 2.
std::optional<ServerStore::Score> PostgresStore::rankOf(std::string_view board, std::string_view name) {
    Lease l(*this);
    Result r = l.run("SELECT s.score, (SELECT COUNT(*) FROM scores b WHERE b.board = s.board AND b.score > s.score) "
                     "FROM scores s WHERE s.board = $1 AND s.account = $2",
                     {text(board), text(name)});
    if (r.rows() == 0) return std::nullopt;
    return Score{r.integer(0, 1) + 1, std::string(name), r.integer(0, 0)};
}

// An achievement nobody has unlocked has no rows and so is absent, not listed with 0.
std::vector<std::pair<std::string, std::int64_t>> PostgresStore::unlockCounts() {
    Lease l(*this);
    Result r = l.run("SELECT id, COUNT(*) FROM achievements GROUP BY id ORDER BY id COLLATE \"C\"", {});
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (int i = 0; i < r.rows(); ++i) out.emplace_back(r.text(i, 0), r.integer(i, 1));
    return out;
}

// One statement, so the three counts come from the same snapshot.
ServerStore::Totals PostgresStore::totals() {
    Lease l(*this);
    Result r = l.run("SELECT (SELECT COUNT(*) FROM accounts), (SELECT COUNT(*) FROM scores), "
                     "(SELECT COUNT(*) FROM score_posts WHERE state = 'pending')", {});
    return Totals{r.integer(0, 0), r.integer(0, 1), r.integer(0, 2)};
}

}  // namespace server
