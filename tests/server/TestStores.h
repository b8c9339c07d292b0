#pragma once
// The server's stores as the tests make them: SQLite in a fresh folder, or PostgreSQL in a fresh database
// on the throw-away server that scripts/with-postgres starts (HORDE_TEST_POSTGRES). Each fixture's
// storage is its own and goes away with it.
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "server/PostgresStore.h"
#include "server/SqliteStore.h"

namespace servertest {

inline int nextId() {
    static std::atomic<int> n{0};
    return n++;
}

/// The connection string of the test server; empty when none runs.
inline std::string postgresServer() {
    const char* s = std::getenv("HORDE_TEST_POSTGRES");
    return s ? s : "";
}

// A database of its own on the test server, dropped at the end.
class PostgresDatabase {
public:
    PostgresDatabase() : name_("horde_test_" + std::to_string(::getpid()) + "_" + std::to_string(nextId())) {
        admin("DROP DATABASE IF EXISTS " + name_);
        admin("CREATE DATABASE " + name_);
    }
    ~PostgresDatabase() { admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"); }
    /// The connection string of this database.
    std::string conninfo() const { return postgresServer() + " dbname=" + name_; }
    /// Ends every session on this database from the server's side, as a restart of the server would.
    void endSessions() const {
        admin("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name_ + "'");
    }

private:
    void admin(const std::string& sql) const {
        PGconn* c = PQconnectdb(postgresServer().c_str());
        PQclear(PQexec(c, sql.c_str()));
        PQfinish(c);
    }
    std::string name_;
};

struct TempFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("horde-server-test-" + std::to_string(::getpid()) + "-" + std::to_string(nextId()));
    TempFolder() {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

// One store of the kind named: "sqlite" or "postgres".
struct TestStore {
    /// Connections of a test's PostgreSQL store: many tests run at once against one throw-away server,
    /// whose connection limit the production default of 32 a store would soon exhaust.
    static constexpr int kPostgresConnections = 4;
    TempFolder folder;
    std::unique_ptr<PostgresDatabase> database;
    std::unique_ptr<server::ServerStore> store;

    explicit TestStore(const std::string& kind) {
        if (kind == "postgres") {
            database = std::make_unique<PostgresDatabase>();
            store = std::make_unique<server::PostgresStore>(database->conninfo(), kPostgresConnections);
        } else {
            store = std::make_unique<server::SqliteStore>(folder.path / "s.sqlite3");
        }
    }
    /// A second store on the same storage, as a second process would open it.
    std::unique_ptr<server::ServerStore> reopen() const {
        if (database) return std::make_unique<server::PostgresStore>(database->conninfo(), kPostgresConnections);
        return std::make_unique<server::SqliteStore>(folder.path / "s.sqlite3");
    }
};

}  // namespace servertest

/// Skips a PostgreSQL case when no test server runs (scripts/test always starts one).
#define SKIP_WITHOUT_POSTGRES(kind)                                                                      \
    if ((kind) == "postgres" && servertest::postgresServer().empty())                                     \
    GTEST_SKIP() << "no PostgreSQL test server (run through scripts/with-postgres)"
