#include "services/PreferenceStore.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include <sqlite3.h>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace services {

namespace {

constexpr int kSchemaVersion = 1;

// The value column has no declared type, so SQLite keeps each value exactly as bound (an integer stays an
// integer, a text that looks like a number stays a text); the CHECK keeps other kinds out of the file.
constexpr const char* kCreateSchema =
    "CREATE TABLE preferences ("
    "key TEXT PRIMARY KEY NOT NULL, "
    "value NOT NULL CHECK (typeof(value) IN ('integer', 'text')))";

constexpr const char* kHasSql = "SELECT 1 FROM preferences WHERE key = ?1";
constexpr const char* kGetIntSql = "SELECT value FROM preferences WHERE key = ?1 AND typeof(value) = 'integer'";
constexpr const char* kGetTextSql = "SELECT value FROM preferences WHERE key = ?1 AND typeof(value) = 'text'";
constexpr const char* kPutSql =
    "INSERT INTO preferences (key, value) VALUES (?1, ?2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";

// Waiting this long for a lock held by another copy of the game beats failing the call.
constexpr int kBusyTimeoutMs = 2000;

/// Why a file could not serve as the store, and whether the file itself is to blame (so moving it aside can
/// help) or the moment is (a lock, a full disk, no memory: the file may be fine and must be left alone).
struct OpenFailure {
    std::string reason;
    bool fileAtFault = true;
};

OpenFailure sqliteFailure(sqlite3* db, int rc, std::string_view what) {
    std::string reason(what);
    reason += ": ";
    reason += db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // Only a damaged file is the file's fault. A lock, a full disk, an I/O error, a read-only file or
    // folder, missing memory: the file may be fine, and moving it aside would lose it for the next run.
    const int primary = rc & 0xff;
    return {std::move(reason), primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB};
}

/// Runs `sql` and collects the first column of every row, joined by ", ".
int queryRows(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    out.clear();
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!out.empty()) out += ", ";
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        if (text != nullptr) out.append(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

/// Runs `sql` and reads the first column of its one row as an integer.
int queryInt(sqlite3* db, const char* sql, sqlite3_int64& out) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        out = sqlite3_column_int64(stmt, 0);
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &parts);
    return buffer;
}

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

fs::path withSuffix(const fs::path& p, std::string_view suffix) {
    fs::path out = p;
    out += std::string(suffix);
    return out;
}

/// Renames a bad store file to `<file>.corrupt-<UTC timestamp>` (a counter is added when that name is
/// taken) and returns the new name; `error` says why when it could not.
std::optional<fs::path> moveAside(const fs::path& file, std::string& error) {
    const std::string stamp = ".corrupt-" + utcStamp();
    fs::path aside = withSuffix(file, stamp);
    for (int n = 1; present(aside); ++n) aside = withSuffix(file, stamp + "-" + std::to_string(n));
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        error = "cannot rename it to " + aside.string() + ": " + ec.message();
        return std::nullopt;
    }
    // The write-ahead log belongs to the bad file: SQLite would replay it into the fresh store. It goes
    // along with the file; the shared-memory index is rebuilt from the log, so it is simply dropped.
    const fs::path wal = withSuffix(file, "-wal");
    if (present(wal)) {
        fs::rename(wal, withSuffix(aside, "-wal"), ec);
        if (ec) fs::remove(wal, ec);
        if (ec) {
            error = "cannot move its write-ahead log " + wal.string() + ": " + ec.message();
            return std::nullopt;
        }
    }
    fs::remove(withSuffix(file, "-shm"), ec);
    return aside;
}

}  // namespace

struct PreferenceStore::Impl {
    fs::path file;
    bool memory = false;
    bool readOnly = false;
    sqlite3* db = nullptr;
    SqlStatement has, getInt, getText, put;
    /// Values written this run that the file does not hold (its write failed, or there is no file); reads
    /// see them first, so the game goes on with what it set.
    std::map<std::string, std::variant<std::int32_t, std::string>, std::less<>> unsaved;
    std::string writeError;   ///< Why the last write was not saved; "" after one that was.

    explicit Impl(fs::path f) : file(std::move(f)) {}
    ~Impl() { close(); }

    void open();
    std::optional<OpenFailure> openFile();
    std::optional<OpenFailure> openReadOnly();
    bool write(std::string_view key, std::variant<std::int32_t, std::string> value);
    void openMemory();
    int readVersion(sqlite3_int64& version, sqlite3_int64& objects);
    std::optional<OpenFailure> createSchemaIfEmpty();
    std::optional<OpenFailure> checkSchema();
    std::optional<OpenFailure> prepareStatements();
    void close();

    std::string where() const { return "preference store " + file.string(); }
    void failed(std::string_view action, std::string_view key) const {
        engine::Log::get().error(where() + ": cannot " + std::string(action) + " \"" + std::string(key) +
                                 "\": " + sqlite3_errmsg(db));
    }
};

void PreferenceStore::Impl::open() {
    if (file.empty()) {
        engine::Log::get().error("preference store: no home directory to keep preferences in; "
                                 "keeping them in memory for this run");
        openMemory();
        return;
    }
    std::optional<OpenFailure> failure = openFile();
    if (!failure) {
        // SQLite opens a file it may not write read-only without failing; say so now, not at the first write.
        if (sqlite3_db_readonly(db, "main") == 1) {
            readOnly = true;
            engine::Log::get().error(where() + ": the file is read-only; changes are kept in memory for this run");
        }
        return;
    }
    close();
    // Something other than a file where the store belongs (a folder) stays in the way on every run.
    if (present(file) && !fs::is_regular_file(file)) failure->fileAtFault = true;
    if (failure->fileAtFault && present(file)) {
        std::string error;
        const std::optional<fs::path> aside = moveAside(file, error);
        if (!aside) {
            engine::Log::get().error(where() + ": " + failure->reason + "; " + error +
                                     "; keeping preferences in memory for this run");
            openMemory();
            return;
        }
        engine::Log::get().warning(where() + ": " + failure->reason + "; moved aside to " + aside->string() +
                                   ", starting a fresh store");
        failure = openFile();
        if (!failure) return;
        close();
    }
    // A store that cannot be written now (read-only file or folder, full disk) can still be read: its values
    // serve this run, and what the game writes stays in memory.
    if (present(file)) {
        const OpenFailure writable = *failure;
        failure = openReadOnly();
        if (!failure) {
            engine::Log::get().error(where() + ": " + writable.reason +
                                     "; opened read-only, changes are kept in memory for this run");
            return;
        }
        close();
    }
    engine::Log::get().error(where() + ": " + failure->reason + "; keeping preferences in memory for this run");
    openMemory();
}

std::optional<OpenFailure> PreferenceStore::Impl::openReadOnly() {
    readOnly = true;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string check;
    if (rc == SQLITE_OK) rc = queryRows(db, "PRAGMA quick_check", check);
    if (rc != SQLITE_OK) {
        // A store in WAL mode needs its shared-memory index, which a read-only folder cannot hold; with the
        // log checkpointed at the last close, the file alone holds everything.
        close();
        const std::string uri = "file:" + file.string() + "?immutable=1";
        rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK) rc = queryRows(db, "PRAGMA quick_check", check);
        if (rc != SQLITE_OK) return sqliteFailure(db, rc, "cannot read");
    }
    if (check != "ok") return OpenFailure{"integrity check failed: " + check, false};
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (auto failure = checkSchema()) {
        failure->fileAtFault = false;
        return failure;
    }
    return prepareStatements();
}

bool PreferenceStore::Impl::write(std::string_view key, std::variant<std::int32_t, std::string> value) {
    int rc = SQLITE_MISUSE;
    if (put.prepared() && !memory) {
        SqlStatement::Use use(put);
        put.bind(1, key);
        if (const auto* i = std::get_if<std::int32_t>(&value)) put.bind(2, std::int64_t{*i});
        else put.bind(2, std::get<std::string>(value));
        rc = put.step();
        if (rc == SQLITE_DONE) {
            if (auto it = unsaved.find(key); it != unsaved.end()) unsaved.erase(it);
            writeError.clear();
            return true;
        }
    }
    writeError = memory ? "the store has no file this run" : readOnly ? "the store is read-only this run"
                 : db != nullptr ? sqlite3_errmsg(db) : "no database";
    engine::Log::get().error(where() + ": \"" + std::string(key) + "\" not saved (" + writeError +
                             "); kept in memory for this run");
    unsaved.insert_or_assign(std::string(key), std::move(value));
    return false;
}

std::optional<OpenFailure> PreferenceStore::Impl::openFile() {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    if (ec) return OpenFailure{"cannot create directory " + file.parent_path().string() + ": " + ec.message(), false};

    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return sqliteFailure(db, rc, "cannot open");
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // Reading every page now finds a damaged file at start, not half-way through a session.
    std::string check;
    rc = queryRows(db, "PRAGMA quick_check", check);
    if (rc != SQLITE_OK) return sqliteFailure(db, rc, "cannot read");
    if (check != "ok") return OpenFailure{"integrity check failed: " + check};

    // Nothing is written before the file is known to be ours: a database of another program is moved
    // aside exactly as it was found.
    if (auto failure = createSchemaIfEmpty()) return failure;
    if (auto failure = checkSchema()) return failure;

    std::string mode;
    rc = queryRows(db, "PRAGMA journal_mode = WAL", mode);
    if (rc != SQLITE_OK) return sqliteFailure(db, rc, "cannot switch to WAL mode");
    if (mode != "wal") {
        // Still durable with synchronous=FULL in the rollback journal; only slower.
        engine::Log::get().warning(where() + ": WAL mode unavailable, journal mode is " + mode);
    }
    rc = sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqliteFailure(db, rc, "cannot set synchronous mode");
    return prepareStatements();
}

void PreferenceStore::Impl::openMemory() {
    memory = true;
    int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::optional<OpenFailure> failure;
    if (rc != SQLITE_OK) failure = sqliteFailure(db, rc, "cannot open");
    if (!failure) failure = createSchemaIfEmpty();
    if (!failure) failure = prepareStatements();
    if (failure) {
        // Only an out-of-memory machine gets here; every call then answers its default.
        engine::Log::get().error(where() + ": in-memory store: " + failure->reason);
        close();
    }
}

int PreferenceStore::Impl::readVersion(sqlite3_int64& version, sqlite3_int64& objects) {
    const int rc = queryInt(db, "PRAGMA user_version", version);
    return rc != SQLITE_OK ? rc : queryInt(db, "SELECT count(*) FROM sqlite_schema", objects);
}

std::optional<OpenFailure> PreferenceStore::Impl::createSchemaIfEmpty() {
    sqlite3_int64 version = 0;
    sqlite3_int64 objects = 0;
    int rc = readVersion(version, objects);
    if (rc != SQLITE_OK) return sqliteFailure(db, rc, "cannot read the schema");
    if (version != 0 || objects != 0) return std::nullopt;

    // The file is empty: switching it to WAL first makes even its creation go through the log. The second
    // look inside the write transaction keeps two copies of the game starting together from both creating.
    if (!memory) sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqliteFailure(db, rc, "cannot start creating the schema");
    rc = readVersion(version, objects);
    if (rc == SQLITE_OK && version == 0 && objects == 0) {
        rc = sqlite3_exec(db, kCreateSchema, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str(), nullptr,
                              nullptr, nullptr);
        }
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        OpenFailure failure = sqliteFailure(db, rc, "cannot create the schema");
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return failure;
    }
    return std::nullopt;
}

std::optional<OpenFailure> PreferenceStore::Impl::checkSchema() {
    sqlite3_int64 version = 0;
    sqlite3_int64 objects = 0;
    int rc = readVersion(version, objects);
    if (rc != SQLITE_OK) return sqliteFailure(db, rc, "cannot read the schema");
    if (version != kSchemaVersion) {
        return OpenFailure{"not a preference store (schema version " + std::to_string(version) + ", expected " +
                           std::to_string(kSchemaVersion) + ")"};
    }
    std::string columns;
    rc = queryRows(db, "SELECT name || ':' || pk FROM pragma_table_info('preferences') ORDER BY cid", columns);
    if (rc != SQLITE_OK) return sqliteFailure(db, rc, "cannot read the schema");
    if (columns != "key:1, value:0") {
        return OpenFailure{"not a preference store (table preferences has columns [" + columns +
                           "], expected [key:1, value:0])"};
    }
    return std::nullopt;
}

std::optional<OpenFailure> PreferenceStore::Impl::prepareStatements() {
    const std::pair<SqlStatement*, const char*> statements[] = {
        {&has, kHasSql}, {&getInt, kGetIntSql}, {&getText, kGetTextSql}, {&put, kPutSql}};
    for (const auto& [stmt, sql] : statements) {
        *stmt = SqlStatement(db, sql, true);
        if (!stmt->prepared()) return sqliteFailure(db, stmt->prepareResult(), std::string("cannot prepare \"") + sql + "\"");
    }
    return std::nullopt;
}

void PreferenceStore::Impl::close() {
    for (SqlStatement* stmt : {&has, &getInt, &getText, &put}) *stmt = SqlStatement();
    // With a failed open the handle still exists and must be closed; close_v2 also copes with null.
    sqlite3_close_v2(db);
    db = nullptr;
}

PreferenceStore::PreferenceStore() : PreferenceStore(defaultPath()) {}

namespace {
std::uint64_t nextSerial() {
    // Stores are opened on several threads at once (replays verified side by side, each with its own).
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}
}  // namespace

PreferenceStore::PreferenceStore(fs::path file) : impl_(std::make_unique<Impl>(std::move(file))), serial_(nextSerial()) {
    impl_->open();
}

PreferenceStore::~PreferenceStore() = default;

bool PreferenceStore::hasKey(std::string_view key) {
    Impl& s = *impl_;
    if (s.unsaved.find(key) != s.unsaved.end()) return true;
    if (!s.has.prepared()) return false;
    SqlStatement::Use use(s.has);
    s.has.bind(1, key);
    const int rc = s.has.step();
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) s.failed("read", key);
    return false;
}

std::int32_t PreferenceStore::getInt(std::string_view key, std::int32_t defaultValue) {
    Impl& s = *impl_;
    if (auto it = s.unsaved.find(key); it != s.unsaved.end()) {
        const auto* i = std::get_if<std::int32_t>(&it->second);
        return i != nullptr ? *i : defaultValue;
    }
    if (!s.getInt.prepared()) return defaultValue;
    SqlStatement::Use use(s.getInt);
    s.getInt.bind(1, key);
    const int rc = s.getInt.step();
    if (rc == SQLITE_ROW) {
        const std::int64_t value = s.getInt.integer(0);
        if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(value);
        // Only a file edited by hand holds such a value; wrapping it would hand the game a made-up number.
        engine::Log::get().warning(s.where() + ": \"" + std::string(key) + "\" holds " + std::to_string(value) +
                                   ", outside the 32-bit range; reading the default");
    } else if (rc != SQLITE_DONE) {
        s.failed("read", key);
    }
    return defaultValue;
}

bool PreferenceStore::setInt(std::string_view key, std::int32_t value) { return impl_->write(key, value); }

std::string PreferenceStore::getString(std::string_view key) {
    Impl& s = *impl_;
    if (auto it = s.unsaved.find(key); it != s.unsaved.end()) {
        const auto* t = std::get_if<std::string>(&it->second);
        return t != nullptr ? *t : std::string();
    }
    if (!s.getText.prepared()) return {};
    SqlStatement::Use use(s.getText);
    s.getText.bind(1, key);
    const int rc = s.getText.step();
    if (rc == SQLITE_ROW) return s.getText.text(0);
    if (rc != SQLITE_DONE) s.failed("read", key);
    return {};
}

bool PreferenceStore::setString(std::string_view key, std::string_view text) {
    return impl_->write(key, std::string(text));
}

const fs::path& PreferenceStore::file() const { return impl_->file; }

bool PreferenceStore::inMemory() const { return impl_->memory; }

bool PreferenceStore::readOnly() const { return impl_->readOnly; }

const std::string& PreferenceStore::writeError() const { return impl_->writeError; }

SqlStatement PreferenceStore::statement(const char* sql) { return SqlStatement(impl_->db, sql); }

bool PreferenceStore::execute(const char* sql) {
    return impl_->db != nullptr && sqlite3_exec(impl_->db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string PreferenceStore::lastError() const { return impl_->db ? sqlite3_errmsg(impl_->db) : "no database"; }

fs::path PreferenceStore::defaultPath() {
    fs::path base;
    // Relative values are invalid by the XDG rules and are ignored like an unset variable.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        fs::path home;
        // A relative HOME would put the store under whatever folder the game was started in.
        const char* env = std::getenv("HOME");
        if (env != nullptr && fs::path(env).is_absolute()) {
            home = env;
        } else {
            long size = sysconf(_SC_GETPW_R_SIZE_MAX);
            std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
            passwd entry{};
            passwd* found = nullptr;
            if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
                found->pw_dir != nullptr)
                home = found->pw_dir;
        }
        if (home.empty()) return {};
        base = home / ".local" / "share";
    }
    return base / "horde" / "preferences.sqlite3";
}

namespace {
std::unique_ptr<PreferenceStore>& sharedStore() {
    static std::unique_ptr<PreferenceStore> store;
    return store;
}
}  // namespace

namespace {
thread_local PreferenceStore* g_threadStore = nullptr;
}  // namespace

PreferenceStore& PreferenceStore::instance() {
    if (g_threadStore) return *g_threadStore;
    std::unique_ptr<PreferenceStore>& store = sharedStore();
    if (!store) store = std::make_unique<PreferenceStore>();
    return *store;
}

PreferenceStore* PreferenceStore::useOnThisThread(PreferenceStore* store) { return std::exchange(g_threadStore, store); }

void PreferenceStore::reset(std::optional<fs::path> file) {
    std::unique_ptr<PreferenceStore>& store = sharedStore();
    store.reset();
    if (file && !file->empty()) store = std::make_unique<PreferenceStore>(std::move(*file));
}

}  // namespace services
