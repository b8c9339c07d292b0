/*
 * Tests the account server from its protocol replies down to its storage, running the store cases
 * against both SQLite and PostgreSQL. Requests go through AccountService, which checks the game's
 * credentials, the player's password and the field sizes before it reaches the store; scores and
 * achievements are posted to the store directly. Each case gets storage of its own, so none
 * depends on another. The login limiter and credential cache take a clock function, which lets
 * their tests move time by hand. Threaded cases count mistakes in atomics and judge them after all
 * threads have joined.
 */
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "server/AccountService.h"
#include "server/CredentialCache.h"
#include "server/FormCodec.h"
#include "server/LoginLimiter.h"
#include "server/ServerLog.h"
#include "server/PostgresStore.h"
#include "server/SqliteStore.h"
#include "TestStores.h"

using namespace server;
using namespace std::chrono_literals;

namespace {

// Every case runs on both stores.
struct Accounts : ::testing::TestWithParam<std::string> {
    // Declared first and therefore destroyed last: accounts is built on a reference to the store
    // inside it and has to go before it. The plain store pointer owns nothing and dangles once
    // storage->store is reset.
    std::unique_ptr<servertest::TestStore> storage;
    ServerStore* store = nullptr;
    std::unique_ptr<AccountService> accounts;
    std::string data = "1";

    void SetUp() override {
        // Comes before anything touches a database. A skip in SetUp also keeps GoogleTest from
        // running the test body, so no case meets the null pointers.
        SKIP_WITHOUT_POSTGRES(GetParam());
        storage = std::make_unique<servertest::TestStore>(GetParam());
        store = storage->store.get();
        // Argon2id is slow by design, and nearly every case here hashes passwords; the hasher's
        // minimum settings keep the suite quick.
        accounts = std::make_unique<AccountService>(*store, PasswordHasher(PasswordHasher::minimum()),
                                                    AccountService::Settings{"game", "gamepass"});
    }

    // A null d stands for a request without a data field, while a pointer to an empty string is a
    // field with empty text. The text parameters are views, so a temporary passed in lives just
    // until the end of the full expression, which covers the call made in it. All requests come
    // from one address.
    AccountService::Request req(std::string_view user, std::string_view pass, const std::string* d = nullptr,
                                std::string_view id = "game", std::string_view dbPass = "gamepass") {
        return {id, dbPass, user, pass, d, "10.0.0.1"};
    }
};

}  // namespace

TEST_P(Accounts, EveryReplyOfTheProtocol) {
    EXPECT_EQ(accounts->registerUser(req("alice", "secret", &data)).text, "Success");
    // Registering a taken name must not touch the account: the login on the next line still
    // succeeds with the first password.
    EXPECT_EQ(accounts->registerUser(req("alice", "other1", &data)).text, "UserError");
    EXPECT_EQ(accounts->loginUser(req("alice", "secret")).text, "Success");
    EXPECT_EQ(accounts->loginUser(req("bob", "secret")).text, "UserError");
    EXPECT_EQ(accounts->loginUser(req("alice", "Secret")).text, "PassError");
    EXPECT_EQ(accounts->loginUser(req("Alice", "secret")).text, "UserError") << "names compare exactly";
    // A new account's data text is what register sent.
    EXPECT_EQ(accounts->getUserData(req("alice", "secret")).text, "1");
    // Unlike login, reading data answers a wrong password and an unknown name with the same text.
    EXPECT_EQ(accounts->getUserData(req("alice", "wrong!")).text, "Error");
    EXPECT_EQ(accounts->getUserData(req("nobody", "secret")).text, "Error");
    std::string saved = "Level0,Level1-Costume0-Hair0,Hair3";
    EXPECT_EQ(accounts->setUserData(req("alice", "secret", &saved)).text, "Success");
    EXPECT_EQ(accounts->getUserData(req("alice", "secret")).text, saved);
    EXPECT_EQ(accounts->setUserData(req("alice", "wrong!", &saved)).text, "Error");
    EXPECT_EQ(accounts->setUserData(req("alice", "secret")).text, "Error") << "set data without a data field";
    // An empty stored text is a data text like any other.
    std::string empty;
    // The pointer is set although the text is empty, which is what separates this call from the
    // refused one above without a data field.
    EXPECT_EQ(accounts->setUserData(req("alice", "secret", &empty)).text, "Success");
    EXPECT_EQ(accounts->getUserData(req("alice", "secret")).text, "");
}

TEST_P(Accounts, TheGamesDatabaseCredentialsAreCheckedOnEveryCall) {
    ASSERT_EQ(accounts->registerUser(req("alice", "secret", &data)).text, "Success");
    // Covers a wrong password, a wrong id, both empty, and a password that is only the beginning
    // of the right one. The first entry spells out std::pair because the braces after it cannot
    // give the loop its element type.
    for (auto [id, pass] : {std::pair{"game", "wrong"}, {"other", "gamepass"}, {"", ""}, {"game", "gamepas"}}) {
        SCOPED_TRACE(std::string(id) + "/" + pass);
        EXPECT_EQ(accounts->registerUser(req("carol", "secret", &data, id, pass)).text, "Error");
        EXPECT_EQ(accounts->loginUser(req("alice", "secret", nullptr, id, pass)).text, "Error");
        EXPECT_EQ(accounts->getUserData(req("alice", "secret", nullptr, id, pass)).text, "Error");
        EXPECT_EQ(accounts->setUserData(req("alice", "secret", &data, id, pass)).text, "Error");
    }
    // The refused registrations must have stopped before the store, not merely answered with an
    // error.
    EXPECT_FALSE(store->findAccount("carol"));
}

TEST_P(Accounts, PasswordsAreStoredAsArgon2idHashes) {
    ASSERT_EQ(accounts->registerUser(req("alice", "secret", &data)).text, "Success");
    const auto account = store->findAccount("alice");
    ASSERT_TRUE(account);
    // The stored text names its algorithm at the start; rfind with position 0 matches nowhere
    // else.
    EXPECT_EQ(account->passwordHash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(account->passwordHash.find("secret"), std::string::npos);
}

TEST_P(Accounts, OversizedFieldsAreRefused) {
    std::string big(70 * 1024, 'x');
    // Each call has a single field out of bounds, so the error can be put down to it: 70 x 1024 =
    // 71,680 bytes of data, a 200-byte name, then an empty name.
    EXPECT_EQ(accounts->registerUser(req("alice", "secret", &big)).text, "Error");
    EXPECT_EQ(accounts->registerUser(req(std::string(200, 'n'), "secret", &data)).text, "Error");
    EXPECT_EQ(accounts->registerUser(req("", "secret", &data)).text, "Error");
}

TEST_P(Accounts, RepeatedFailedLoginsLockTheAccountWithoutCheckingThePassword) {
    ASSERT_EQ(accounts->registerUser(req("alice", "secret", &data)).text, "Success");
    // Five wrong guesses each still get the ordinary answer, so the password is being checked and
    // no lockout has begun.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(accounts->loginUser(req("alice", "guess" + std::to_string(i))).text, "PassError");
    // The sixth failure starts a lockout: even the right password is refused until it ends.
    EXPECT_EQ(accounts->loginUser(req("alice", "guess5")).text, "PassError");
    const auto locked = accounts->loginUser(req("alice", "secret"));
    // 429 is HTTP's status for too many requests. The text stays within the replies that the
    // protocol already has.
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(locked.text, "Error");
}

TEST(LoginLimiterTest, BackOffDoublesPerFailureAndASuccessForgives) {
    // Starts an hour after the clock's zero, so the current time differs from a
    // default-constructed time_point.
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    LoginLimiter::Limits limits;
    limits.accountFreeFailures = 2;
    // Set far above the failures made here, so the lockouts measured below come from the account's
    // count alone.
    limits.addressFreeFailures = 100;
    limits.firstLockout = 1000ms;
    limits.longestLockout = 4000ms;
    // The lambda captures now by reference, so adding to the variable moves the limiter's time
    // without any sleeping.
    LoginLimiter limiter(limits, [&] { return now; });
    limiter.failed("a", "ip");
    limiter.failed("a", "ip");
    EXPECT_EQ(limiter.blockedFor("a", "ip").count(), 0) << "free failures";
    // With two free failures the third locks for 1000 ms, the fourth for 2000 and the fifth for
    // 4000. The sixth would double to 8000 but is held at longestLockout.
    const std::pair<int, long> expected[] = {{3, 1000}, {4, 2000}, {5, 4000}, {6, 4000}};
    for (auto [failure, lockout] : expected) {
        SCOPED_TRACE(failure);
        limiter.failed("a", "ip");
        EXPECT_GE(limiter.blockedFor("a", "ip").count(), lockout);
        // Allows one millisecond more than the lockout, so a remaining time that is rounded up
        // still passes.
        EXPECT_LE(limiter.blockedFor("a", "ip").count(), lockout + 1);
        EXPECT_EQ(limiter.blockedFor("b", "ip").count(), 0) << "another account from the same address";
        // Moves to the exact end of the lockout, where the account must be open again: the last
        // instant no longer counts as blocked.
        now += std::chrono::milliseconds(lockout);
        EXPECT_EQ(limiter.blockedFor("a", "ip").count(), 0);
    }
    limiter.succeeded("a");
    // Had the success not cleared the count, this would be the seventh failure and would lock for
    // 4000 ms. Instead it is the first of the free ones.
    limiter.failed("a", "ip");
    EXPECT_EQ(limiter.blockedFor("a", "ip").count(), 0);
}

TEST(LoginLimiterTest, AnAddressSprayingManyAccountsIsLockedToo) {
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    LoginLimiter limiter({}, [&] { return now; });
    // Every failure names a different account, so none has more than one against it. The block on
    // the name fresh, which never failed, can only come from the address.
    for (int i = 0; i < 21; ++i) limiter.failed("user" + std::to_string(i), "6.6.6.6");
    EXPECT_GT(limiter.blockedFor("fresh", "6.6.6.6").count(), 0);
    EXPECT_EQ(limiter.blockedFor("fresh", "1.2.3.4").count(), 0);
    now += 31min;
    EXPECT_EQ(limiter.blockedFor("fresh", "6.6.6.6").count(), 0) << "a quiet half hour forgets";
}

TEST(CredentialCacheTest, AVerificationCountsForItsLifetimeAndOnlyForTheSameHash) {
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    CredentialCache cache(60s, 10, [&] { return now; });
    EXPECT_FALSE(cache.verified("a", "pw", "H1"));
    cache.remember("a", "pw", "H1");
    EXPECT_TRUE(cache.verified("a", "pw", "H1"));
    EXPECT_FALSE(cache.verified("a", "pw2", "H1"));
    // The stored hash is part of what was remembered, so once an account's hash changes, an
    // earlier verification no longer counts.
    EXPECT_FALSE(cache.verified("a", "pw", "H2"));
    // Name and password joined give apw in both cases; the cache has to keep the boundary between
    // the fields.
    EXPECT_FALSE(cache.verified("ap", "w", "H1")) << "no two triples share a digest by concatenation";
    // At exactly 60 s the entry has already expired.
    now += 60s;
    EXPECT_FALSE(cache.verified("a", "pw", "H1"));
}

TEST(FormCodecTest, DecodesFormsAsBrowsersAndCurlWriteThem) {
    const Form form = Form::parse("databaseId=a%2Db&playerUser=J%C3%B6rg+K&empty=&bare&playerData=1%2C2%25&bad=%zz%4&"
                                  "playerUser=second");
    // %2D decodes to a hyphen. In the next field %C3%B6 gives the two UTF-8 bytes of one letter
    // and the plus sign becomes a space.
    EXPECT_EQ(form.get("databaseId"), "a-b");
    EXPECT_EQ(form.get("playerUser"), "J\xC3\xB6rg K") << "the first of a repeated field counts";
    EXPECT_EQ(form.get("empty"), "");
    EXPECT_EQ(form.get("bare"), "");
    EXPECT_EQ(form.get("playerData"), "1,2%");
    EXPECT_EQ(form.get("bad"), "%zz%4") << "a malformed escape stays as it is";
    // A missing field yields no value, unlike empty and bare, which yield empty text.
    // AccountService needs that difference for a request without data.
    EXPECT_FALSE(form.get("missing"));
    EXPECT_TRUE(Form::parse("").fields().empty());
    // Empty pieces between separators make no fields, not even nameless ones.
    EXPECT_TRUE(Form::parse("&&&").fields().empty());
}

TEST(FormCodecTest, EncodingRoundTripsEveryByte) {
    std::string all;
    // The counter is an int because an eight-bit one could never reach 256 and the loop would not
    // end.
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    const std::string encoded = percentEncode(all);
    // Finding nothing outside this set shows that each byte was either kept as an unreserved URL
    // character or written as an escape.
    EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~%"),
              std::string::npos);
    EXPECT_EQ(percentDecode(encoded, false), all);
    EXPECT_EQ(percentEncode("Success"), "Success");
}

TEST(ServerLogTest, ValuesThatCouldForgeAFieldAreQuoted) {
    EXPECT_EQ(formatEvent("info", "account", {{"user", "bob"}, {"addr", "1.2.3.4"}}),
              "level=info event=account user=bob addr=1.2.3.4");
    // The value holds a space, an equals sign, a newline and a quote. Left bare, it could pass for
    // further fields or a second log line; quoted, with the newline as \x0a and the quote escaped,
    // it remains one value on one line.
    EXPECT_EQ(formatEvent("warn", "x", {{"user", "a b=c\n\"d"}}), "level=warn event=x user=\"a b=c\\x0a\\\"d\"");
    // Quotes make an empty value visible, where a bare user= could be misread.
    EXPECT_EQ(formatEvent("info", "x", {{"user", ""}}), "level=info event=x user=\"\"");
}

TEST_P(Accounts, ScoresKeepTheBestPerPlayerAndRanksShareTies) {
    for (const char* name : {"ann", "ben", "cat", "dan"}) ASSERT_EQ(accounts->registerUser(req(name, "secret", &data)).text, "Success");
    EXPECT_TRUE(store->postScore("ann", "B", 100, 1));
    EXPECT_TRUE(store->postScore("ben", "B", 300, 2));
    EXPECT_TRUE(store->postScore("cat", "B", 300, 3));
    EXPECT_TRUE(store->postScore("dan", "B", 5'000'000'000LL, 4)) << "scores are 64-bit";
    // The return value tells whether the account exists, not whether the score improved, so a
    // lower score still gives true.
    EXPECT_TRUE(store->postScore("ann", "B", 50, 5)) << "a worse score changes nothing";
    EXPECT_FALSE(store->postScore("zed", "B", 1, 6)) << "no such account";
    const auto top = store->topScores("B", 10);
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0].player, "dan");
    EXPECT_EQ(top[1].player, "ben") << "of equal scores, the earlier first";
    // Ranks run 1, 2, 2, 4: ben and cat share second place with 300 and ann follows as fourth,
    // since three players stand above her.
    EXPECT_EQ(top[1].rank, 2);
    EXPECT_EQ(top[2].rank, 2);
    EXPECT_EQ(top[3].rank, 4);
    EXPECT_EQ(top[3].score, 100);
    EXPECT_EQ(store->rankOf("B", "cat")->rank, 2);
    EXPECT_FALSE(store->rankOf("B", "zed"));
    EXPECT_EQ(store->topScores("B", 1).size(), 1u);

    EXPECT_TRUE(store->unlock("ann", "Freebee", 10));
    EXPECT_TRUE(store->unlock("ann", "Freebee", 20)) << "again: no visible effect";
    EXPECT_TRUE(store->unlock("ben", "Freebee", 30));
    ASSERT_EQ(store->achievements("ann").size(), 1u);
    // The second unlock returned true but kept the first time, 10 rather than 20. It also adds
    // nothing to the count below, which is 2 for ann and ben.
    EXPECT_EQ(store->achievements("ann")[0].unlockedAt, 10);
    EXPECT_EQ(store->unlockCounts(), (std::vector<std::pair<std::string, std::int64_t>>{{"Freebee", 2}}));
}

TEST_P(Accounts, WritesSurviveReopeningTheStore) {
    ASSERT_EQ(accounts->registerUser(req("alice", "secret", &data)).text, "Success");
    store->postScore("alice", "B", 7, 1);
    // Closes the store before the storage is opened again, so the values below must come from what
    // was written and not from memory. From here on neither store nor accounts may be used.
    storage->store.reset();
    const auto reopened = storage->reopen();
    EXPECT_EQ(reopened->findAccount("alice")->data, "1");
    EXPECT_EQ(reopened->rankOf("B", "alice")->score, 7);
}

TEST_P(Accounts, DataTextsKeepEveryByte) {
    ASSERT_EQ(accounts->registerUser(req("alice", "secret", &data)).text, "Success");
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    ASSERT_EQ(accounts->setUserData(req("alice", "secret", &all)).text, "Success");
    EXPECT_EQ(accounts->getUserData(req("alice", "secret")).text, all);
    // The length 8 is given because the constructor taking only a pointer would stop at the null
    // and pass the valid name nul. Data may hold a null byte, a name may not.
    EXPECT_EQ(accounts->registerUser(req(std::string("nul\0name", 8), "secret", &data)).text, "Error");
}

TEST_P(Accounts, TwoStoresOnOneStorageSeeEachOthersWrites) {
    // Opened while the first store is still in use, as two server processes would have it. A store
    // that cached accounts or scores for itself would fail the reads below.
    const auto second = storage->reopen();
    ASSERT_TRUE(store->createAccount("ann", "h", "1"));
    EXPECT_FALSE(second->createAccount("ann", "h2", "2")) << "names are unique across processes";
    ASSERT_TRUE(second->setData("ann", "from the second"));
    EXPECT_EQ(store->findAccount("ann")->data, "from the second");
    ASSERT_TRUE(second->postScore("ann", "B", 42, 1));
    EXPECT_EQ(store->rankOf("B", "ann")->score, 42);
}

TEST_P(Accounts, PendingScoresAreRankedOnlyOnceVerifiedAndDecidedOnce) {
    for (const char* name : {"ann", "ben"}) ASSERT_EQ(accounts->registerUser(req(name, "secret", &data)).text, "Success");
    std::string replay;
    for (int c = 0; c < 256; ++c) replay += static_cast<char>(c);
    // The returned ids are positive, and 0 says that nothing was stored. They grow in the order of
    // posting, which the pendingIds checks rely on.
    const std::int64_t first = store->addPendingScore("ann", "B", 500, replay, 10);
    const std::int64_t forged = store->addPendingScore("ben", "B", 900, "x", 11);
    const std::int64_t later = store->addPendingScore("ann", "B", 400, "y", 12);
    ASSERT_GT(first, 0);
    EXPECT_EQ(store->addPendingScore("zed", "B", 1, "z", 13), 0) << "no such account";
    EXPECT_EQ(store->pendingScore(first)->replay, replay) << "a replay keeps every byte";
    EXPECT_EQ(store->pendingScore(forged)->player, "ben");
    EXPECT_TRUE(store->topScores("B", 10).empty()) << "pending scores are not ranked";
    EXPECT_EQ(store->totals().pending, 3);
    EXPECT_EQ(store->pendingIds(0, 10), (std::vector<std::int64_t>{first, forged, later}));
    // The first argument is an inclusive lower bound: asking from forged with a limit of one
    // returns forged itself.
    EXPECT_EQ(store->pendingIds(forged, 1), (std::vector<std::int64_t>{forged}));

    // Two processes may both verify one score: the first decision counts, the second changes nothing.
    const auto second = storage->reopen();
    EXPECT_TRUE(second->finishScore(first, true, "replay gives 500", 20));
    // Opposite verdict, other store: the false return and the state verified read below show that
    // the first decision stands.
    EXPECT_FALSE(store->finishScore(first, false, "replay gives 1", 21));
    EXPECT_TRUE(store->finishScore(forged, false, "replay gives 100, not 900", 22));
    EXPECT_TRUE(store->finishScore(later, true, "replay gives 400", 23));
    // The score's state outlives its replay, so a player can still be told how the decision went
    // and why.
    EXPECT_EQ(store->postState(first)->state, "verified");
    EXPECT_EQ(store->postState(forged)->state, "rejected");
    EXPECT_EQ(store->postState(forged)->reason, "replay gives 100, not 900");
    EXPECT_FALSE(store->pendingScore(first)) << "a decided score lets its replay go";
    const auto top = store->topScores("B", 10);
    ASSERT_EQ(top.size(), 1u) << "the forged score stays out";
    EXPECT_EQ(top[0].player, "ann");
    EXPECT_EQ(top[0].score, 500) << "a worse verified score does not replace a better one";
    EXPECT_EQ(store->totals().pending, 0);
    EXPECT_FALSE(store->postState(9999));
}

namespace {
// The schema of the stores before scores were verified, with a ranked score in it.
constexpr const char* kOldSchema = R"sql(
CREATE TABLE accounts (name TEXT PRIMARY KEY NOT NULL, password_hash TEXT NOT NULL, data BLOB NOT NULL);
CREATE TABLE achievements (account TEXT NOT NULL, id TEXT NOT NULL, unlocked_at INTEGER NOT NULL, PRIMARY KEY (account, id));
CREATE TABLE scores (board TEXT NOT NULL, account TEXT NOT NULL, score INTEGER NOT NULL, posted_at INTEGER NOT NULL,
                     PRIMARY KEY (board, account));
CREATE INDEX scores_by_rank ON scores (board, score DESC, posted_at, account);
INSERT INTO accounts VALUES ('old', 'hash', '1');
INSERT INTO scores VALUES ('B', 'old', 31337, 5);
)sql";
}  // namespace

TEST_P(Accounts, AStoreFromBeforeVerifiedScoresKeepsItsScoresOnRecordButRanksNone) {
    std::unique_ptr<ServerStore> upgraded;
    servertest::TempFolder folder;
    std::unique_ptr<servertest::PostgresDatabase> database;
    // Opens the upgraded storage for either kind of database, so the checks after the branches are
    // written once and can open it a second time.
    std::function<std::unique_ptr<ServerStore>()> open;
    if (GetParam() == "postgres") {
        database = std::make_unique<servertest::PostgresDatabase>();
        PGconn* c = PQconnectdb(database->conninfo().c_str());
        // The schema is written for SQLite; its one BLOB column becomes BYTEA for PostgreSQL.
        // PQexec runs all the statements in the string and returns the last result, or the error
        // that stopped them.
        PGresult* r = PQexec(c, std::string(kOldSchema).replace(std::string(kOldSchema).find("BLOB"), 4, "BYTEA").c_str());
        ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
        PQclear(r);
        PQfinish(c);
        open = [&] { return std::make_unique<PostgresStore>(database->conninfo(), servertest::TestStore::kPostgresConnections); };
    } else {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder.path / "old.sqlite3").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, kOldSchema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // The raw handle is closed first, so SqliteStore opens the file as a server starting up
        // would find it.
        sqlite3_close(db);
        open = [&] { return std::make_unique<SqliteStore>(folder.path / "old.sqlite3"); };
    }
    upgraded = open();
    EXPECT_TRUE(upgraded->topScores("B", 10).empty()) << "a score never verified is not shown";
    EXPECT_FALSE(upgraded->rankOf("B", "old"));
    // The table held a single score, which becomes post number 1 in the upgraded store.
    const auto kept = upgraded->postState(1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->state, "unverified");
    EXPECT_EQ(upgraded->findAccount("old")->data, "1") << "accounts come through whole";
    EXPECT_EQ(upgraded->pendingIds(0, 10).size(), 0u) << "an old score has no replay to verify";

    // The upgrade happens once: a verified score ranked after it survives the next start.
    ASSERT_TRUE(upgraded->postScore("old", "B", 12, 6));
    upgraded.reset();
    // Were the upgrade to run on each start, it would take the 12 posted above out of the ranking
    // just as it did the old score.
    upgraded = open();
    EXPECT_EQ(upgraded->rankOf("B", "old")->score, 12);
}

TEST_P(Accounts, ScoresDecidedFromManyThreadsAtOnceAreDecidedOnceEachAndRankedAsDecided) {
    // Verifiers on several threads race to decide the same scores while others post and read: each score
    // is decided by exactly one of them, and a decision acknowledged is seen at once by every reader.
    constexpr int kScores = 24, kDeciders = 8;
    ASSERT_EQ(accounts->registerUser(req("ann", "secret", &data)).text, "Success");
    std::vector<std::int64_t> ids;
    for (int i = 0; i < kScores; ++i) ids.push_back(store->addPendingScore("ann", "B", 100 + i, "r" + std::to_string(i), i));
    // One counter per score, raised only by the thread whose finishScore returned true. Each must
    // end at exactly 1: 0 would mean a lost decision, 2 a double one.
    std::atomic<int> decisions[kScores] = {};
    // An ASSERT inside a thread would return from its lambda only, so the threads count what goes
    // wrong and the main thread checks the sum.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kDeciders; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kScores; ++k) {
                // Thread t begins at score 3t, so thread 1 starts at 3 and thread 7 at 21, and
                // each wraps round to visit all 24. They collide on the same scores while starting
                // apart.
                const int i = (k + t * 3) % kScores;
                // The verdict depends on the score's index and not on the thread, so the final
                // states are known whichever thread wins: even ones verified, odd ones rejected.
                if (store->finishScore(ids[static_cast<std::size_t>(i)], i % 2 == 0, "by " + std::to_string(t), 100)) {
                    ++decisions[i];
                    const auto state = store->postState(ids[static_cast<std::size_t>(i)]);
                    if (!state || state->state != (i % 2 == 0 ? "verified" : "rejected")) ++wrong;
                    if (store->pendingScore(ids[static_cast<std::size_t>(i)])) ++wrong;
                }
            }
            // Goes to another board and is never decided, so exactly one pending score per thread
            // remains for the totals below.
            if (store->addPendingScore("ann", "C", t, "later", 200) <= 0) ++wrong;
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int i = 0; i < kScores; ++i) EXPECT_EQ(decisions[i].load(), 1) << "score " << i;
    // Scores run from 100 to 123. The highest, 123, has the odd index 23 and is rejected, so the
    // best verified one is index 22 with 122.
    EXPECT_EQ(store->rankOf("B", "ann")->score, 100 + kScores - 2) << "the best verified score, not a rejected one";
    EXPECT_EQ(store->totals().pending, kDeciders);
    EXPECT_EQ(store->pendingIds(0, 100).size(), static_cast<std::size_t>(kDeciders));
}

TEST_P(Accounts, ManyWritersAtOnceEachGetTheirOwnAnswerAndReadItBack) {
    // Writes from many threads at once are committed together: each still gets its own answer (one
    // registration of a name wins), and a write acknowledged is read back at once by its writer.
    constexpr int kThreads = 32, kNames = 8, kRounds = 20;
    const char* const kAchievements[] = {"A0", "A1", "A2"};
    std::atomic<int> won[kNames] = {};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // 32 threads share 8 names, so four of them race for each, and one of the four must
            // win.
            if (store->createAccount("shared" + std::to_string(t % kNames), "h", "first")) ++won[t % kNames];
            const std::string me = "own" + std::to_string(t);
            if (!store->createAccount(me, "h", "0")) ++wrong;
            for (int r = 0; r < kRounds; ++r) {
                const std::string text = me + "/" + std::to_string(r);
                if (!store->setData(me, text)) ++wrong;
                // Only this thread writes to its own account, so the text read back has to be the
                // one just stored, however the writes were grouped.
                const auto back = store->findAccount(me);
                if (!back || back->data != text) ++wrong;
                // The score rises with each round, so every post replaces the one before and the
                // last, 19, is what rankOf must return.
                if (!store->postScore(me, "B", r, r)) ++wrong;
                if (!store->unlock(me, kAchievements[r % 3], r)) ++wrong;
            }
            // Writes for unknown accounts go in among the valid ones: each must be refused without
            // spoiling the writes made alongside it.
            if (store->setData("nobody" + std::to_string(t), "x") || store->unlock("nobody", "A", 1)) ++wrong;
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int n = 0; n < kNames; ++n) EXPECT_EQ(won[n].load(), 1) << "name " << n;
    // 32 accounts of the threads' own plus the 8 shared names make 40. The score total stays at
    // 32, one best per player, although 640 were posted.
    EXPECT_EQ(store->totals().accounts, kThreads + kNames);
    EXPECT_EQ(store->totals().scores, kThreads);
    EXPECT_EQ(store->rankOf("B", "own0")->score, kRounds - 1);
    EXPECT_EQ(store->unlockCounts(), (std::vector<std::pair<std::string, std::int64_t>>{
                                         {"A0", kThreads}, {"A1", kThreads}, {"A2", kThreads}}));
}

TEST(PostgresStoreTest, ConnectionsEndedByTheServerAreMadeAgainWithTheirStatements) {
    if (servertest::postgresServer().empty()) GTEST_SKIP() << "no PostgreSQL test server (run through scripts/with-postgres)";
    servertest::PostgresDatabase database;
    PostgresStore store(database.conninfo(), 2);
    // Every statement prepared on both connections first.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(store.createAccount("ann" + std::to_string(i), "h", "1"));
        ASSERT_TRUE(store.setData("ann" + std::to_string(i), "2"));
        ASSERT_TRUE(store.findAccount("ann" + std::to_string(i)));
    }
    // The server ends the sessions behind the store's back, so the store finds out only when it
    // next uses a connection.
    database.endSessions();
    for (int i = 0; i < 4; ++i) {
        // Prepared statements belong to a session and vanish with it, so a new connection must
        // prepare them again. The first call after the cut has to succeed; the caller is not
        // expected to retry.
        EXPECT_TRUE(store.setData("ann" + std::to_string(i), "3")) << i;
        const auto account = store.findAccount("ann" + std::to_string(i));
        ASSERT_TRUE(account) << i;
        EXPECT_EQ(account->data, "3");
    }
    EXPECT_EQ(store.totals().accounts, 4);
}

// Runs each TEST_P case once per store and uses the parameter as the suffix of the test's name.
// GoogleTest wants such suffixes unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stores, Accounts, ::testing::Values("sqlite", "postgres"),
                         [](const auto& tested) { return tested.param; });
