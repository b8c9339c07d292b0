#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/SqlStatement.h"

namespace services {

// The persistent key-value store for everything that outlives a run: one SQLite file in WAL mode with
// synchronous=FULL, where every write is its own committed transaction before the call returns, so a crash
// at any instant loses at most the write in flight. Integers and texts share one key space: a key holds
// whichever kind was written last, and reading it as the other kind gives that kind's default. Keys are
// compared exactly (case-sensitive). Nothing is ever deleted.
//
// The store never lets a bad file stop the game. A file that is not a database, fails its integrity check or
// has a schema of another program is renamed to `<file>.corrupt-<UTC timestamp>` (kept for diagnosis, with
// its write-ahead log) and a fresh store starts in its place. A file that cannot be written now (read-only
// file or folder, full disk, I/O error, lock) is never moved: it is opened read-only when it can be read,
// and otherwise the store lives in memory for the rest of the process. Each case is logged. A write that
// is not saved says so (false), is logged, and is kept in memory for this run; a failing read logs an error
// and answers the default.
//
// Main thread only. Owns its database connection and prepared statements.
class PreferenceStore {
public:
    /// Opens the store at `defaultPath()`.
    PreferenceStore();
    /// Opens the store at `file`, creating its parent directories.
    explicit PreferenceStore(std::filesystem::path file);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    /// Whether `key` holds a value of either kind.
    bool hasKey(std::string_view key);
    /// The integer under `key`; `defaultValue` when the key is missing or holds a text.
    std::int32_t getInt(std::string_view key, std::int32_t defaultValue = 0);
    /// Stores `value` under `key`, replacing a value of either kind; true when it is committed to the file.
    /// False when it was not saved (see `writeError`): logged, and kept in memory for this run.
    bool setInt(std::string_view key, std::int32_t value);
    /// The text under `key`; "" when the key is missing or holds an integer.
    std::string getString(std::string_view key);
    /// Stores `text` under `key` (any bytes, embedded NULs included), replacing a value of either kind;
    /// true when it is committed to the file, false (logged, kept in memory for this run) when not saved.
    bool setString(std::string_view key, std::string_view text);

    /// The file this store was asked to use (also when it fell back to memory).
    const std::filesystem::path& file() const;
    /// Whether the store could not use its file and keeps its values in memory for this process only.
    bool inMemory() const;
    /// Whether the file could be read but not written at open: its values are read, changes stay in memory.
    bool readOnly() const;
    /// Why the last write was not saved; empty after one that was.
    const std::string& writeError() const;
    /// Tells this store apart from every other opened in the process [>= 1], so a cache of stored values
    /// notices a store reopened (even on the same file) and reads again.
    std::uint64_t serial() const { return serial_; }
    // For services/*.cpp that keep tables of their own in the store's database (the store's schema check
    // looks only at `preferences`). No handle on the database leaves the store: a statement lives for one
    // call, and fails at every step when not even a memory store could be opened.

    /// A statement on the store's database, to use within one call: it must not outlive the store, which
    /// `reset` replaces.
    SqlStatement statement(const char* sql);
    /// Runs `sql` (statements that return no rows); false when it fails or there is no database.
    bool execute(const char* sql);
    /// The database's last error message; "no database" when there is none.
    std::string lastError() const;

    /// `$XDG_DATA_HOME/horde/preferences.sqlite3` when that variable holds an absolute path, else
    /// `$HOME/.local/share/horde/preferences.sqlite3` (the account's home when HOME is unset); empty when
    /// no home can be found.
    static std::filesystem::path defaultPath();

    /// The process-wide store, opened at `defaultPath()` on first use.
    static PreferenceStore& instance();
    /// Closes the process-wide store and reopens it at `file`, or at `defaultPath()` on next use when
    /// `file` is empty. References taken from `instance()` before the call dangle after it. For tests.
    static void reset(std::optional<std::filesystem::path> file = std::nullopt);
    /// Makes `store` (borrowed) what `instance()` answers on the calling thread only, until called with
    /// null: a replay verified on a worker thread keeps its stored values apart from the process's.
    /// Answers the thread's store before the call (null for none), to put back afterwards.
    static PreferenceStore* useOnThisThread(PreferenceStore* store);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::uint64_t serial_;
};

}  // namespace services
