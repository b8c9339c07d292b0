/*
 * Runs the leaderboard client against a real server on a loopback port, then feeds its two parsers
 * hand-written replies with no server at all. The fixture seeds a SQLite store with accounts,
 * scores and unlocks before the server thread starts, so the network cases read known rows; one
 * case also adds pending scores straight to the store while the server runs. Each request is
 * waited for with get(), and a failure shows as ok being false.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/HordeServer.h"
#include "server/SqliteStore.h"
#include "services/LeaderboardClient.h"
#include "tests/support/TempFolder.h"

using namespace std::chrono_literals;
using services::LeaderboardClient;

namespace {

// A real horde-server on a loopback port with a few players who have played.
class LeaderboardServer : public ::testing::Test {
protected:
    // Declaration order matters: members die in reverse, so the server goes before the accounts
    // and store it uses, and the folder goes last.
    testsupport::TempFolder home{"leaderboard-client"};
    server::SqliteStore store{home.path() / "server.sqlite3"};
    server::AccountService accounts{store, server::PasswordHasher(server::PasswordHasher::minimum()), {"game", "pass"}};
    std::unique_ptr<server::HordeServer> http;
    std::thread thread;
    int port = -1;

    void SetUp() override {
        // The four accounts share one password, so it is hashed once.
        const std::string hash = server::PasswordHasher(server::PasswordHasher::minimum()).hash("secret");
        for (const char* name : {"anna", "bob", "carl", "dora"}) ASSERT_TRUE(store.createAccount(name, hash, "1"));
        ASSERT_TRUE(store.postScore("anna", "WorldLeaderBoard", 500, 1));
        // Needs more than 32 bits. Cut to 32 it would read 410,065,408, which still ranks first,
        // so only the comparison of the score itself would notice.
        ASSERT_TRUE(store.postScore("bob", "WorldLeaderBoard", 9'000'000'000LL, 2));
        ASSERT_TRUE(store.postScore("carl", "WorldLeaderBoard", 120, 3));
        // Higher than anna's 500: if boards were mixed, carl would come second instead of third.
        ASSERT_TRUE(store.postScore("carl", "OtherBoard", 99999, 3));
        ASSERT_TRUE(store.unlock("anna", "Freebee", 4));
        ASSERT_TRUE(store.unlock("anna", "DressUp", 5));
        http = std::make_unique<server::HordeServer>(store, accounts);
        // Port 0 lets the system pick a free port, and bind returns the one chosen. Binding before
        // the thread starts means the port is known when the test body runs.
        port = http->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        thread = std::thread([this] { http->run(); });
    }
    // There is no server when the seeding failed early or when a case has already taken it down.
    // Otherwise stop() comes first, since join() waits for run() to return.
    void TearDown() override {
        if (!http) return;
        http->stop();
        thread.join();
    }

    services::AccountClient::Settings settings(int at) const {
        services::AccountClient::Settings s;
        s.serviceUrl = "http://127.0.0.1:" + std::to_string(at) + "/";
        s.connectTimeout = 300ms;
        s.requestTimeout = 2000ms;
        return s;
    }
};

}  // namespace

TEST_F(LeaderboardServer, TopScoresComeBackBestFirstWithThePlayersOwnRank) {
    LeaderboardClient client(settings(port));
    const LeaderboardClient::TopScores reply = client.topScores("WorldLeaderBoard", 2, "carl").get();
    ASSERT_TRUE(reply.ok);
    ASSERT_EQ(reply.top.size(), 2u) << "the limit holds";
    EXPECT_EQ(reply.top[0].player, "bob");
    EXPECT_EQ(reply.top[0].score, 9'000'000'000LL) << "64-bit scores arrive whole";
    EXPECT_EQ(reply.top[0].rank, 1);
    EXPECT_EQ(reply.top[1].player, "anna");
    EXPECT_EQ(reply.top[1].rank, 2);
    ASSERT_TRUE(reply.mine) << "a player below the listed rows still gets their rank";
    EXPECT_EQ(reply.mine->rank, 3);
    EXPECT_EQ(reply.mine->score, 120) << "the score of this board, not of another";
}

TEST_F(LeaderboardServer, APlayersBetterScoreAwaitingVerificationIsNamedButNotRanked) {
    LeaderboardClient client(settings(port));
    // The store accepts this score although it is below carl's 120; the reply is what leaves it
    // out.
    ASSERT_GT(store.addPendingScore("carl", "WorldLeaderBoard", 100, "replay", 4), 0) << "not better: not named";
    EXPECT_FALSE(client.topScores("WorldLeaderBoard", 10, "carl").get().verifying);
    // Above bob's 9,000,000,000 too, so if pending scores were ranked carl would take the top row.
    ASSERT_GT(store.addPendingScore("carl", "WorldLeaderBoard", 10'000'000'000LL, "replay", 5), 0);
    ASSERT_GT(store.addPendingScore("dora", "WorldLeaderBoard", 50, "replay", 6), 0);
    const auto carl = client.topScores("WorldLeaderBoard", 10, "carl").get();
    ASSERT_TRUE(carl.ok);
    EXPECT_EQ(carl.top[0].player, "bob") << "a pending score is not ranked";
    EXPECT_EQ(carl.mine->score, 120);
    EXPECT_EQ(carl.verifying, 10'000'000'000LL);
    const auto dora = client.topScores("WorldLeaderBoard", 10, "dora").get();
    EXPECT_FALSE(dora.mine);
    EXPECT_EQ(dora.verifying, 50) << "a first score on its way";
    EXPECT_FALSE(LeaderboardClient::parseTopScores(R"({"top":[],"player":{"player":"x","rank":null,"verifying":"9"}})").verifying)
        << "only a number counts";
}

// Having no row is not a failure: ok stays true and only mine is empty.
TEST_F(LeaderboardServer, APlayerWithoutAScoreOrWithoutANameHasNoRow) {
    LeaderboardClient client(settings(port));
    const auto noScore = client.topScores("WorldLeaderBoard", 10, "dora").get();
    ASSERT_TRUE(noScore.ok);
    EXPECT_EQ(noScore.top.size(), 3u);
    EXPECT_FALSE(noScore.mine);
    const auto nobody = client.topScores("WorldLeaderBoard", 10, "").get();
    ASSERT_TRUE(nobody.ok);
    EXPECT_FALSE(nobody.mine);
    // A name that needs escaping reaches the server as one query value.
    const auto odd = client.topScores("WorldLeaderBoard", 10, "anna&x=1").get();
    ASSERT_TRUE(odd.ok);
    // Sent unescaped, the value would end at the ampersand and anna's own row would come back.
    EXPECT_FALSE(odd.mine);
}

TEST_F(LeaderboardServer, AchievementsListWhatThePlayerUnlocked) {
    LeaderboardClient client(settings(port));
    const auto anna = client.achievements("anna").get();
    ASSERT_TRUE(anna.ok);
    EXPECT_EQ(anna.unlocked.size(), 2u);
    // Looked up one by one, so the test does not depend on the order of the list.
    EXPECT_NE(std::find(anna.unlocked.begin(), anna.unlocked.end(), "Freebee"), anna.unlocked.end());
    EXPECT_NE(std::find(anna.unlocked.begin(), anna.unlocked.end(), "DressUp"), anna.unlocked.end());
    const auto bob = client.achievements("bob").get();
    ASSERT_TRUE(bob.ok);
    EXPECT_TRUE(bob.unlocked.empty());
}

TEST_F(LeaderboardServer, AServerThatIsDownOrAnAddressThatIsRefusedAnswersNotOk) {
    http->stop();
    thread.join();
    // Leaves TearDown nothing to do; a second join on the finished thread would throw.
    http.reset();
    LeaderboardClient down(settings(port));
    EXPECT_FALSE(down.topScores("WorldLeaderBoard", 10, "anna").get().ok);
    EXPECT_FALSE(down.achievements("anna").get().ok);
    services::AccountClient::Settings remote = settings(port);
    remote.serviceUrl = "http://192.0.2.1:8080";   // plain HTTP off loopback is never sent
    LeaderboardClient refused(remote);
    EXPECT_FALSE(refused.topScores("WorldLeaderBoard", 10, "anna").get().ok);
}

TEST(LeaderboardClientParse, RepliesThatAreNotTheApisAreRefusedWhole) {
    struct Case {
        const char* json;
        bool ok;
        std::size_t rows;
    };
    for (const Case& c : {
             Case{R"({"leaderboard":"W","top":[]})", true, 0},
             Case{R"({"top":[{"rank":1,"player":"a","score":5}],"player":{"player":"b","rank":null}})", true, 1},
             Case{R"({"top":[{"rank":1,"player":"a","score":5},{"rank":"2","player":"b","score":4}]})", false, 0},
             Case{R"({"top":[{"rank":1,"player":7,"score":5}]})", false, 0},
             Case{R"({"top":[{"rank":1,"player":"a","score":5.5}]})", false, 0},
             Case{R"({"top":{}})", false, 0},
             Case{R"([1,2])", false, 0},
             Case{R"({"top":[)", false, 0},
             Case{"", false, 0},
         }) {
        // One bad row spoils the reply: in the third case the first row is sound, but the rank "2"
        // is text, so no rows come back rather than one.
        const auto reply = LeaderboardClient::parseTopScores(c.json);
        EXPECT_EQ(reply.ok, c.ok) << c.json;
        EXPECT_EQ(reply.top.size(), c.rows) << c.json;
        // Holds for the second case as well, where a player is present but has a null rank.
        EXPECT_FALSE(reply.mine) << c.json;
    }
    for (const auto& [json, ok] : std::vector<std::pair<const char*, bool>>{
             {R"({"player":"a","achievements":[{"id":"Freebee","unlockedAt":3}]})", true},
             {R"({"achievements":[{"id":3}]})", false},
             {R"({"achievements":"Freebee"})", false},
             {"<html>", false},
         }) {
        EXPECT_EQ(LeaderboardClient::parseAchievements(json).ok, ok) << json;
    }
}
