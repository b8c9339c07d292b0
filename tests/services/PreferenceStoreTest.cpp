/*
 * Runs the preference store against real files in a temporary folder and checks what it returns,
 * what it logs and what is left on disk. A shared fixture points the environment into that folder
 * and empties the log before each test, so log checks see that test's messages alone. Most checks
 * on persistence close one store by leaving a scope and then open a second one on the same path.
 * Bad files are made by small builder functions that feed one parameterised test, while disk
 * faults come from a VFS object that has to exist before the store is opened and outlive it.
 */
#include "services/PreferenceStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "services/GameState.h"
#include "services/PreferenceKeys.h"
#include "tests/services/FaultVfs.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using services::GameState;
using services::PreferenceStore;
using ::testing::HasSubstr;

namespace {

// Reads in binary mode so that two results can be compared byte for byte. A file that cannot be
// opened gives an empty string, not an error.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A negative offset, the default, replaces the whole file. An offset of zero or more patches bytes
// in place and keeps the rest: 4096 bytes written at offset 4096 replace bytes 4096 to 8191 and
// leave the length of a longer file alone.
void writeBytes(const fs::path& p, const std::string& bytes, std::streamoff offset = -1) {
    if (offset < 0) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << bytes;
    } else {
        // Opening with both in and out keeps the present contents; out alone would truncate them.
        // This mode does not create a file, so the file must exist already.
        std::fstream out(p, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(offset);
        out << bytes;
    }
}

/// A second connection to the store's file, as another process would see it.
class RawDb {
public:
    // The create flag lets the bad-file builders start from nothing, though the parent folder must
    // exist. Failures are recorded with ADD_FAILURE because the ASSERT macros return from the
    // function and cannot be used in a constructor.
    explicit RawDb(const fs::path& p) {
        if (sqlite3_open_v2(p.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << p << ": " << sqlite3_errmsg(db_);
    }
    ~RawDb() { sqlite3_close_v2(db_); }

    // One call may hold several statements separated by semicolons, which sqlite3_exec runs in
    // order until one fails. The error text is allocated by SQLite and must go back through
    // sqlite3_free, which accepts the null left by a success.
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) ADD_FAILURE() << sql << ": " << error;
        sqlite3_free(error);
    }
    /// The first column of the first row as text, or nullopt when there is no row.
    std::optional<std::string> text(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return std::nullopt;
        }
        std::optional<std::string> out;
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            // SQLite converts the column to text, so a stored integer 77 comes back as "77". An
            // SQL NULL gives a null pointer and becomes an empty string, which keeps it distinct
            // from the missing row.
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            out = t != nullptr ? std::string(t) : std::string();
        }
        // The column pointer dies with the statement, so the text is copied into the result before
        // this call.
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// Gives each test its own folder, store path and environment, and puts the process-wide state back
// afterwards: two variables, the shared store and the log's echo.
class PreferenceStoreTest : public ::testing::Test {
protected:
    // The old variables are saved before they are overwritten. Only the home folder is created;
    // the "data" and "prefs" folders are left missing, so a store opened there has to make them
    // itself. The final drain discards messages left over from earlier code.
    void SetUp() override {
        fs::create_directories(dir / "home");
        saveEnv("XDG_DATA_HOME", savedXdg);
        saveEnv("HOME", savedHome);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        setenv("HOME", (dir / "home").c_str(), 1);
        file = dir / "prefs" / "preferences.sqlite3";
        engine::Log::get().setEcho(false);
        engine::Log::get().drain();
    }

    void TearDown() override {
        // The shared store is reset while the variables still point into the temporary folder;
        // restoring them first would let the real user's data folder come into play.
        PreferenceStore::reset();
        restoreEnv("XDG_DATA_HOME", savedXdg);
        restoreEnv("HOME", savedHome);
        engine::Log::get().drain();
        engine::Log::get().setEcho(true);
    }

    // Keeps an unset variable (nullopt) apart from one set to the empty string, so that it can be
    // put back exactly. The value is copied because a later setenv may invalidate the pointer from
    // getenv.
    static void saveEnv(const char* name, std::optional<std::string>& into) {
        const char* v = std::getenv(name);
        into = v != nullptr ? std::optional<std::string>(v) : std::nullopt;
    }
    // The reverse of saveEnv: nullopt removes the variable, an empty string sets it to empty. The
    // default path test also uses it to set up its cases.
    static void restoreEnv(const char* name, const std::optional<std::string>& value) {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }

    /// Files next to `file` whose names start with "<file name>.corrupt-" (the side files excluded).
    std::vector<fs::path> asideFiles() const {
        // Entries are matched by name alone, so a directory that was moved aside counts too. The
        // parent folder must exist, or the directory iterator throws.
        std::vector<fs::path> out;
        const std::string prefix = file.filename().string() + ".corrupt-";
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0 && !name.ends_with("-wal") && !name.ends_with("-shm"))
                out.push_back(entry.path());
        }
        return out;
    }

    // Makes one text of the drained log lines, so a substring check need not know which line holds
    // the message.
    static std::string joined(const std::vector<std::string>& lines) {
        std::string out;
        for (const auto& l : lines) out += l + "\n";
        return out;
    }

    // Declared first and therefore destroyed last among the fixture's members.
    testsupport::TempFolder dir{"horde-prefs"};
    // Not fixed for the whole test: a test may assign another path, and asideFiles then looks next
    // to that one.
    fs::path file;
    std::optional<std::string> savedXdg;
    std::optional<std::string> savedHome;
};

TEST_F(PreferenceStoreTest, FreshStoreReadsDefaultsForEveryKey) {
    PreferenceStore store(file);
    EXPECT_FALSE(store.inMemory());
    EXPECT_TRUE(fs::is_regular_file(file)) << "the store's directories and file are created";
    const std::vector<std::string> keys = {
        std::string(services::keys::GameCredits), std::string(services::keys::CurrentCostume),
        std::string(services::keys::CurrentHair), std::string(services::keys::ZombiesKilled),
        std::string(services::keys::PlayDate),    std::string(services::keys::HasRated),
        std::string(services::keys::Game1Balance), std::string(services::keys::Username),
        services::keys::levelKey(0),              services::keys::hairKey(12)};
    // Asking with default 42 as well as with none shows that the caller's default is returned, not
    // a stored 0.
    for (const auto& key : keys) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(store.hasKey(key));
        EXPECT_EQ(store.getInt(key), 0);
        EXPECT_EQ(store.getInt(key, 42), 42);
        EXPECT_EQ(store.getString(key), "");
    }
    EXPECT_TRUE(engine::Log::get().drain().empty()) << "a fresh store opens without complaint";
}

TEST_F(PreferenceStoreTest, IntegersRoundTripOverTheWholeRange) {
    PreferenceStore store(file);
    const std::int32_t values[] = {0, 1, -1, 250, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max()};
    // The fallback 7 is not among the values, so a failed read cannot pass for a successful one.
    // One key is reused, which also tests overwriting.
    for (std::int32_t v : values) {
        store.setInt("GAME_CREDITS", v);
        EXPECT_EQ(store.getInt("GAME_CREDITS", 7), v);
        EXPECT_TRUE(store.hasKey("GAME_CREDITS"));
    }
    store.setInt("min", std::numeric_limits<std::int32_t>::min());
    store.setInt("max", std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(store.getInt("min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store.getInt("max"), std::numeric_limits<std::int32_t>::max());
}

TEST_F(PreferenceStoreTest, TextsRoundTripByteForByte) {
    PreferenceStore store(file);
    // The texts cover quoting, SQL fragments, parameter markers, UTF-8 and length. The one with an
    // embedded NUL needs its explicit length of 10 (3 + 1 + 6), since construction from a plain
    // literal would stop after "nul".
    const std::vector<std::string> texts = {
        "",
        "player1",
        "Zombie \u2620 \u00fcber \u65e5\u672c\u8a9e \U0001F9DF",
        "it's \"quoted\" `twice`",
        "'; DROP TABLE x; --",
        "Robert'); DROP TABLE preferences;--",
        "?1 ?2 :key @value $x",
        std::string("nul\0inside", 10),
        std::string(100000, 'z'),
        "123",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        store.setString("PlayDate", text);
        EXPECT_EQ(store.getString("PlayDate"), text);
        EXPECT_TRUE(store.hasKey("PlayDate"));
        EXPECT_EQ(store.getInt("PlayDate", -5), -5) << "a text never reads as an integer, even \"123\"";
        // The same texts as keys.
        store.setInt(text, 9);
        EXPECT_EQ(store.getInt(text), 9);
    }
    store.setInt("after", 1);
    EXPECT_EQ(store.getInt("after"), 1) << "the table is still there";
    // The loop used this text as a key last and stored the integer 9 under it, so reading it as a
    // string gives the empty default.
    EXPECT_EQ(store.getString("'; DROP TABLE x; --"), "");
}

TEST_F(PreferenceStoreTest, IntegersAndTextsShareOneKeySpace) {
    PreferenceStore store(file);
    store.setString("Costume3", "blue");
    EXPECT_EQ(store.getInt("Costume3", 11), 11);

    // Zero is stored on purpose: with a fallback of 11, a result of 0 can only come from the
    // record, and hasKey must not treat it as absent.
    store.setInt("Costume3", 0);
    EXPECT_TRUE(store.hasKey("Costume3"));
    EXPECT_EQ(store.getInt("Costume3", 11), 0);
    EXPECT_EQ(store.getString("Costume3"), "") << "the integer replaced the text";

    store.setString("Costume3", "red");
    EXPECT_EQ(store.getString("Costume3"), "red");
    EXPECT_EQ(store.getInt("Costume3", 11), 11) << "the text replaced the integer";
}

TEST_F(PreferenceStoreTest, KeysAreCaseSensitive) {
    PreferenceStore store(file);
    store.setInt("Level0", 0);
    store.setInt("hasRated", 1);
    EXPECT_TRUE(store.hasKey("Level0"));
    EXPECT_FALSE(store.hasKey("level0"));
    EXPECT_FALSE(store.hasKey("LEVEL0"));
    EXPECT_FALSE(store.hasKey("Level0 "));
    EXPECT_EQ(store.getInt("HasRated", 5), 5);
    // Writing a third spelling must leave the entry stored as "hasRated" at 1.
    store.setInt("HASRATED", 2);
    EXPECT_EQ(store.getInt("hasRated"), 1);
}

TEST_F(PreferenceStoreTest, ValuesSurviveReopening) {
    {
        PreferenceStore store(file);
        store.setInt("GAME_CREDITS", 1500);
        // The later write wins, so 1499 is expected after reopening. "flip" likewise changes from
        // text to integer, and the old text must not reappear from the file.
        store.setInt("GAME_CREDITS", 1499);
        store.setString("PlayDate", "2024-03-01 12:00:00");
        store.setInt("Hair12", 0);
        store.setString("flip", "text first");
        store.setInt("flip", -3);
    }
    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.getInt("GAME_CREDITS"), 1499);
    EXPECT_EQ(reopened.getString("PlayDate"), "2024-03-01 12:00:00");
    EXPECT_TRUE(reopened.hasKey("Hair12"));
    EXPECT_EQ(reopened.getInt("flip"), -3);
    EXPECT_EQ(reopened.getString("flip"), "");
    // Overwrites a record that came from the earlier store, not one written by this instance.
    reopened.setInt("GAME_CREDITS", 5);
    EXPECT_EQ(reopened.getInt("GAME_CREDITS"), 5);
    EXPECT_TRUE(engine::Log::get().drain().empty());
}

TEST_F(PreferenceStoreTest, EveryWriteIsCommittedInWalModeBeforeItReturns) {
    PreferenceStore store(file);
    store.setInt("ZombiesKilled", 77);
    store.setString("USERNAME", "ann");

    // Another connection sees the writes while the store is still open: nothing waits in a transaction.
    RawDb other(file);
    // WAL mode is recorded in the database file itself, so a separate connection reports it too.
    EXPECT_EQ(other.text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(other.text("SELECT value FROM preferences WHERE key = 'ZombiesKilled'"), "77");
    EXPECT_EQ(other.text("SELECT value FROM preferences WHERE key = 'USERNAME'"), "ann");
    // And the store's own connection holds no write lock: the other one can write.
    other.exec("INSERT INTO preferences (key, value) VALUES ('fromOutside', 4)");
    // The store has never been asked for this key, and the row was added behind its back after it
    // opened; the read must still find it.
    EXPECT_EQ(store.getInt("fromOutside"), 4);
}

TEST_F(PreferenceStoreTest, OutOfRangeIntegerInTheFileReadsTheDefault) {
    { PreferenceStore store(file); }
    {
        RawDb other(file);
        other.exec("INSERT INTO preferences (key, value) VALUES ('GAME_CREDITS', 4294967296)");
    }
    PreferenceStore store(file);
    // SQLite integers have 64 bits. 4294967296 is 2 to the power 32, whose low 32 bits are all
    // zero, so a plain narrowing would give 0; the fallback 3 tells the two outcomes apart.
    EXPECT_EQ(store.getInt("GAME_CREDITS", 3), 3) << "not truncated to 0";
    EXPECT_THAT(joined(engine::Log::get().drain()), HasSubstr("\"GAME_CREDITS\" holds 4294967296"));
}

// One kind of unusable content at the store's path, with the builder that produces it and the text
// that the log must show for it.
struct BadFile {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    void (*make)(const fs::path& file);
    const char* reason;  ///< Part of the logged message.
};

// A fixed sequence, so each run sees the same bytes: 11, 48, 85 and so on. It does not begin with
// SQLite's header text, so SQLite refuses it as a database.
void makeGarbage(const fs::path& file) {
    std::string bytes;
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 37 + 11) % 256);
    writeBytes(file, bytes);
}

// A sound SQLite database that merely lacks the preferences table, so the refusal has to come from
// the store's own check and not from SQLite.
void makeOtherProgramsDatabase(const fs::path& file) {
    RawDb db(file);
    db.exec("CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1)");
}

// The table name fits and a version is set, so the columns are what gives this file away. The
// expected message lists name, the primary key, with 1 and number with 0.
void makeWrongColumns(const fs::path& file) {
    RawDb db(file);
    db.exec("CREATE TABLE preferences (name TEXT PRIMARY KEY, number INTEGER); PRAGMA user_version = 1");
}

// Starts from a genuine store, closed before the change, so the version number is the one thing
// wrong with it.
void makeNewerVersion(const fs::path& file) {
    { PreferenceStore store(file); }
    RawDb db(file);
    db.exec("PRAGMA user_version = 99");
}

// The 400 values of 40 characters come to 16000 bytes, enough to pass the 12288 checked below. The
// store is closed before the file is patched: in WAL mode its pages may still be in the log, and
// then neither the size nor the damage would be reliable. The ASSERT leaves this helper only, not
// the calling test.
void makeDamagedPage(const fs::path& file) {
    {
        PreferenceStore store(file);
        for (int i = 0; i < 400; ++i) store.setString("Level" + std::to_string(i), std::string(40, 'x'));
    }
    ASSERT_GT(fs::file_size(file), 3u * 4096u);
    // Page 2 is the root of the table: the header still says "SQLite format 3", the tree is broken.
    writeBytes(file, std::string(4096, '\xA5'), 4096);
}

// The store's path itself becomes a directory, and a non-empty one; the test later looks for
// "inside" to see that the contents moved along.
void makeDirectory(const fs::path& file) { fs::create_directories(file / "inside"); }

class BadStoreFileTest : public PreferenceStoreTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadStoreFileTest, IsMovedAsideLoggedAndReplacedByAFreshStore) {
    // The builders do not create parent folders, so this has to come first.
    fs::create_directories(file.parent_path());
    GetParam().make(file);
    const bool wasFile = fs::is_regular_file(file);
    // Taken before the store opens, since afterwards the path holds the fresh store. A directory
    // has no bytes to compare and is checked through its subfolder instead.
    const std::string original = wasFile ? readBytes(file) : std::string();
    // Some builders open a store themselves; draining here leaves just the messages of the opening
    // under test.
    engine::Log::get().drain();

    {
        PreferenceStore store(file);
        EXPECT_FALSE(store.inMemory());
        EXPECT_FALSE(store.hasKey("Level0"));
        EXPECT_EQ(store.getInt("GAME_CREDITS"), 0);
        store.setInt("GAME_CREDITS", 10);
        EXPECT_EQ(store.getInt("GAME_CREDITS"), 10);
    }

    const std::vector<fs::path> aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    // Compares with == inside EXPECT_TRUE so that a mismatch does not print thousands of raw
    // bytes.
    if (wasFile) EXPECT_TRUE(readBytes(aside[0]) == original) << "the bad file is kept as it was, unchanged";
    else EXPECT_TRUE(fs::is_directory(aside[0] / "inside"));

    const std::string log = joined(engine::Log::get().drain());
    EXPECT_THAT(log, HasSubstr(file.string()));
    EXPECT_THAT(log, HasSubstr("moved aside to " + aside[0].string()));
    EXPECT_THAT(log, HasSubstr(GetParam().reason));

    // A second opening must accept the replacement: the value 10 is there, no further file is
    // moved aside and nothing is logged.
    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.getInt("GAME_CREDITS"), 10) << "the fresh store is a real file";
    EXPECT_EQ(asideFiles().size(), 1u);
    EXPECT_TRUE(engine::Log::get().drain().empty());
}

// Three of the reasons are fragments of SQLite's own error texts ("file is not a database",
// "malformed", "unable to open"); the others come from the store's checks. The lambda turns the
// name field into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BadStoreFileTest,
    ::testing::Values(BadFile{"Garbage", makeGarbage, "file is not a database"},
                      BadFile{"OtherProgram", makeOtherProgramsDatabase, "not a preference store"},
                      BadFile{"WrongColumns", makeWrongColumns, "table preferences has columns [name:1, number:0]"},
                      BadFile{"NewerVersion", makeNewerVersion, "schema version 99"},
                      BadFile{"DamagedPage", makeDamagedPage, "malformed"},
                      BadFile{"Directory", makeDirectory, "unable to open"}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(PreferenceStoreTest, RepeatedCorruptionKeepsEveryAsideFile) {
    fs::create_directories(file.parent_path());
    makeGarbage(file);
    { PreferenceStore store(file); }
    // By now a fresh store stands at this path; truncating and rewriting it forces a second move
    // under the same base name.
    writeBytes(file, "second garbage, written in the same second as the first one..........................");
    { PreferenceStore store(file); }
    EXPECT_EQ(asideFiles().size(), 2u) << "a second bad file does not overwrite the first one's copy";
}

TEST_F(PreferenceStoreTest, UnusableLocationFallsBackToMemoryAndKeepsWorking) {
    // A regular file where the store's directory should be: neither the directory nor the file can be made.
    writeBytes(dir / "blocker", "not a directory");
    const fs::path blocked = dir / "blocker" / "horde" / "preferences.sqlite3";
    PreferenceStore store(blocked);
    EXPECT_TRUE(store.inMemory());
    const std::string log = joined(engine::Log::get().drain());
    EXPECT_THAT(log, HasSubstr(blocked.string()));
    EXPECT_THAT(log, HasSubstr("in memory"));

    EXPECT_EQ(store.getInt("GAME_CREDITS"), 0);
    store.setInt("GAME_CREDITS", 30);
    store.setString("PlayDate", "today");
    EXPECT_EQ(store.getInt("GAME_CREDITS"), 30);
    EXPECT_EQ(store.getString("PlayDate"), "today");
    // The rule that a text never reads as an integer holds for the fallback in memory as well.
    EXPECT_EQ(store.getInt("PlayDate", 1), 1);
    EXPECT_EQ(readBytes(dir / "blocker"), "not a directory") << "the obstacle is not touched";
}

// Disk faults are made with a fault-injecting SQLite VFS (FaultVfs): tests may run as root, where read-only
// permission bits do not stop a write.
TEST_F(PreferenceStoreTest, WritesOnAFullDiskAreReportedAndKeptForTheRunOnly) {
    { PreferenceStore(file).setInt("Kept", 1); }
    {
        // Declared before the store so that it is destroyed after it, and after the first write so
        // that "Kept" is saved normally.
        testsupport::FaultVfs vfs;
        PreferenceStore store(file);
        // Switched on once the store is open, so the writes fail and not the opening.
        vfs.diskFull = true;
        for (int i = 0; i < 40; ++i) {
            EXPECT_FALSE(store.setInt("Credits", i)) << "write " << i << " was acknowledged";
        }
        EXPECT_FALSE(store.setString("Name", "ann"));
        EXPECT_THAT(store.writeError(), HasSubstr("full"));
        // The loop ends with 39, so the latest refused value is the one read back, not an earlier
        // one.
        EXPECT_EQ(store.getInt("Credits"), 39) << "the game goes on with what it set";
        EXPECT_EQ(store.getString("Name"), "ann");
        EXPECT_TRUE(store.hasKey("Name"));
        EXPECT_THAT(joined(engine::Log::get().drain()), HasSubstr("\"Credits\" not saved"));
        vfs.diskFull = false;
        // A successful write clears the error but saves its own key only: "Name", refused earlier,
        // is still absent after reopening.
        EXPECT_TRUE(store.setInt("Credits", 50)) << "space again: saved again";
        EXPECT_TRUE(store.writeError().empty());
    }
    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.getInt("Kept"), 1);
    EXPECT_EQ(reopened.getInt("Credits"), 50);
    EXPECT_FALSE(reopened.hasKey("Name")) << "an unsaved write is not in the file";
    EXPECT_TRUE(asideFiles().empty());
}

TEST_F(PreferenceStoreTest, TemporaryFaultsAtStartNeverMoveTheStoreAside) {
    struct Case {
        const char* name;
        // A pointer to member selects which fault flag a case turns on, so one loop body serves
        // all four.
        bool testsupport::FaultVfs::*fault;
    };
    const Case cases[] = {
        {"read errors", &testsupport::FaultVfs::readErrors},
        {"disk full", &testsupport::FaultVfs::diskFull},
        {"read-only file", &testsupport::FaultVfs::readOnlyFiles},
        {"read-only folder", &testsupport::FaultVfs::readOnlyFolder},
    };
    { PreferenceStore(file).setInt("Credits", 1250); }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            testsupport::FaultVfs vfs;
            // Set before the store opens, so the opening itself meets the fault. Whether the store
            // then runs in memory or read-only is not checked here; the common outcome is that 7
            // is readable but not saved.
            vfs.*c.fault = true;
            PreferenceStore store(file);
            EXPECT_FALSE(store.setInt("Credits", 7)) << "not saved, so not acknowledged";
            EXPECT_EQ(store.getInt("Credits"), 7);
        }
        EXPECT_TRUE(asideFiles().empty());
        // The faulty VFS is gone by now. Each round finds 1250 again, which also gives the next
        // case its starting value.
        PreferenceStore reopened(file);
        EXPECT_FALSE(reopened.inMemory());
        EXPECT_EQ(reopened.getInt("Credits"), 1250) << "the store's values are there on the next run";
    }
}

TEST_F(PreferenceStoreTest, AReadableStoreThatCannotBeWrittenIsOpenedReadOnly) {
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "read-only folder" : "read-only file");
        // Each round gets its own folder, so the second does not meet the first one's file. The
        // fixture's path is changed, not a local copy.
        file = dir / (folder ? "folder" : "file") / "preferences.sqlite3";
        {
            PreferenceStore store(file);
            store.setInt("Credits", 1250);
            store.setString("Costume", "Pirate hat");
        }
        // SQLite removes the log when the last connection closes cleanly. Without that, the bytes
        // taken next might not hold both values.
        ASSERT_FALSE(fs::exists(file.string() + "-wal")) << "the last close folds the log into the file";
        const std::string before = readBytes(file);
        testsupport::FaultVfs vfs;
        (folder ? vfs.readOnlyFolder : vfs.readOnlyFiles) = true;
        engine::Log::get().drain();
        PreferenceStore store(file);
        EXPECT_FALSE(store.inMemory());
        EXPECT_TRUE(store.readOnly());
        EXPECT_THAT(joined(engine::Log::get().drain()), HasSubstr("read-only"));
        EXPECT_EQ(store.getInt("Credits"), 1250) << "the existing store is read, not hidden";
        EXPECT_EQ(store.getString("Costume"), "Pirate hat");
        EXPECT_FALSE(store.setInt("Credits", 5));
        // The refused value hides the stored one for this run: reads give 5 while the file keeps
        // 1250, as the byte comparison confirms.
        EXPECT_EQ(store.getInt("Credits"), 5);
        EXPECT_TRUE(readBytes(file) == before);
    }
}

TEST_F(PreferenceStoreTest, AStoreWithoutAFileAcknowledgesNoWrite) {
    writeBytes(dir / "blocker", "not a directory");
    PreferenceStore store(dir / "blocker" / "horde" / "preferences.sqlite3");
    ASSERT_TRUE(store.inMemory());
    EXPECT_FALSE(store.setInt("Credits", 3));
    EXPECT_FALSE(store.setString("Name", "ann"));
    // A fallback store takes values for the run but refuses each write, and gives the lack of a
    // file as the reason.
    EXPECT_THAT(store.writeError(), HasSubstr("no file"));
    EXPECT_EQ(store.getInt("Credits"), 3);
}

TEST_F(PreferenceStoreTest, ARelativeHomeIsNotUsed) {
    // With this variable set, HOME would not be consulted and the test would prove nothing.
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "relative/home", 1);
    const fs::path p = PreferenceStore::defaultPath();
    // Either outcome is accepted: no path at all, or an absolute one obtained some other way.
    EXPECT_TRUE(p.empty() || p.is_absolute()) << p;
    EXPECT_THAT(p.string(), ::testing::Not(HasSubstr("relative/home")));
}

TEST_F(PreferenceStoreTest, DefaultPathFollowsTheXdgDataDirectory) {
    struct Case {
        const char* name;
        std::optional<std::string> xdg;
        fs::path expected;
    };
    const fs::path home = dir / "home";
    // Only an absolute XDG_DATA_HOME counts, as the XDG base directory rules demand; unset, empty
    // and relative all lead to .local/share under HOME.
    const std::vector<Case> cases = {
        {"absolute", (dir / "data").string(), dir / "data" / "horde" / "preferences.sqlite3"},
        {"unset", std::nullopt, home / ".local" / "share" / "horde" / "preferences.sqlite3"},
        {"empty", std::string(), home / ".local" / "share" / "horde" / "preferences.sqlite3"},
        {"relative", std::string("relative/data"), home / ".local" / "share" / "horde" / "preferences.sqlite3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restoreEnv("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(PreferenceStore::defaultPath(), c.expected);
    }
}

TEST_F(PreferenceStoreTest, DefaultStoresLiveUnderXdgDataHome) {
    const fs::path expected = dir / "data" / "horde" / "preferences.sqlite3";
    {
        PreferenceStore store;
        EXPECT_EQ(store.file(), expected);
        store.setInt("hasRated", 1);
    }
    EXPECT_TRUE(fs::is_regular_file(expected));

    // Without a path, reset makes the shared instance use the default location, where it must find
    // what the separate store above wrote and closed.
    PreferenceStore::reset();
    EXPECT_EQ(PreferenceStore::instance().file(), expected);
    EXPECT_EQ(PreferenceStore::instance().getInt("hasRated"), 1);
}

TEST_F(PreferenceStoreTest, GameStateForwardsToTheSharedStore) {
    PreferenceStore::reset(file);
    // Refers to the shared store as it is before the second reset; the checks after that reset go
    // through GameState instead.
    PreferenceStore& store = PreferenceStore::instance();
    EXPECT_EQ(store.file(), file);

    EXPECT_FALSE(GameState::hasKey(services::keys::GameCredits));
    EXPECT_EQ(GameState::getInt(services::keys::GameCredits), 0);
    EXPECT_EQ(GameState::getInt(services::keys::GameCredits, 8), 8);
    EXPECT_EQ(GameState::getString(services::keys::PlayDate), "");

    GameState::setInt(services::keys::GameCredits, 250);
    GameState::setString(services::keys::PlayDate, "01/02/2024 10:00:00");
    EXPECT_EQ(store.getInt(services::keys::GameCredits), 250);
    EXPECT_EQ(store.getString(services::keys::PlayDate), "01/02/2024 10:00:00");

    store.setInt(services::keys::costumeKey(4), 0);
    EXPECT_TRUE(GameState::hasKey("Costume4"));
    store.setString(services::keys::GameCredits, "oops");
    // The text "oops" has replaced the integer 250, so the integer read falls back to -1.
    EXPECT_EQ(GameState::getInt(services::keys::GameCredits, -1), -1) << "one key space for both routes";

    // Kept as a number so that it can still be compared after the reset. The serial identifies the
    // opened store, not its file, so code holding on to values can notice the change.
    const std::uint64_t before = GameState::storeSerial();
    EXPECT_EQ(before, store.serial());
    PreferenceStore::reset(file);
    EXPECT_EQ(GameState::getString(services::keys::PlayDate), "01/02/2024 10:00:00");
    EXPECT_EQ(GameState::getString(services::keys::GameCredits), "oops");
    EXPECT_NE(GameState::storeSerial(), before) << "the same file reopened is another store";
}

TEST(PreferenceKeysTest, ItemKeysAreThePrefixAndTheDecimalIndex) {
    // The index is appended without padding or separator, so 7 gives "Costume7" and 120 gives
    // "Level120". Keys are matched exactly, so a different format would no longer find values
    // already saved.
    EXPECT_EQ(services::keys::levelKey(0), "Level0");
    EXPECT_EQ(services::keys::costumeKey(7), "Costume7");
    EXPECT_EQ(services::keys::hairKey(12), "Hair12");
    EXPECT_EQ(services::keys::levelKey(120), "Level120");
}

}  // namespace
