/*
 * Drives the online game service a frame at a time against a real server that can be stopped and
 * restarted, to check what its outbox of unlocks and scores keeps, sends and drops.
 * UnlockAchievement and PostScore fill the outbox, repeated calls of IsPlayerSignedIn move sign-in
 * and sending along, and pending() reaches zero once nothing is left to send. The server ranks a
 * score only after checking its replay, so the tests drain verification before they read ranks
 * from the store. Preferences and credentials are shared by the whole process and are redirected
 * before a service is made.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "server/HordeServer.h"
#include "server/SqliteStore.h"
#include "services/CredentialStore.h"
#include "services/OnlineGameService.h"
#include "services/PreferenceKeys.h"
#include "services/PreferenceStore.h"
#include "tests/support/ReplayVerifierDouble.h"
#include "tests/support/TempFolder.h"

using namespace std::chrono_literals;

namespace {

// The password the account screen remembered, held in memory for the test.
class MemoryCredentials : public services::CredentialStore {
public:
    std::map<std::string, std::string> values;
    bool setPassword(std::string_view n, std::string_view v) override {
        values[std::string(n)] = std::string(v);
        return true;
    }
    // A name that was never stored gives an empty string, so a missing password and an empty one
    // look the same.
    std::string password(std::string_view n) override {
        auto it = values.find(std::string(n));
        return it == values.end() ? "" : it->second;
    }
    const char* kind() const override { return "memory"; }
};

// A real horde-server on a loopback port that can be stopped and started again on the same port.
class Server {
public:
    explicit Server(const std::filesystem::path& folder) : store_(folder / "server.sqlite3") {}
    ~Server() { stop(); }
    // Port 0 takes any free port; a restart passes the earlier number so that settings built from
    // it still reach the server. The store and accounts outlive each http_, so what was saved
    // before a stop is there after the next start.
    int start(int port = 0) {
        http_ = std::make_unique<server::HordeServer>(store_, accounts_, testsupport::fakeVerifier(), server::HordeServer::Settings{});
        port_ = http_->bind("127.0.0.1", port);
        thread_ = std::thread([this] { http_->run(); });
        return port_;
    }
    // May be called twice, as when a test stops the server and the destructor follows: without an
    // http_ it does nothing. The thread is joined before http_ is released because run() is still
    // using it.
    void stop() {
        if (!http_) return;
        http_->stop();
        thread_.join();
        http_.reset();
    }
    server::SqliteStore& store() { return store_; }
    /// Waits until every score taken has its verdict.
    void verified() { http_->verification()->drain(); }

private:
    // Must stay above accounts_, whose initializer uses it.
    server::SqliteStore store_;
    server::AccountService accounts_{store_, server::PasswordHasher(server::PasswordHasher::minimum()), {"game", "pass"}};
    std::unique_ptr<server::HordeServer> http_;
    std::thread thread_;
    int port_ = -1;
};

struct OnlineGame : ::testing::Test {
    // Declared before server, so the server is stopped before the folder's destructor runs.
    testsupport::TempFolder home{"online-game"};
    MemoryCredentials credentials;
    std::unique_ptr<Server> server;
    int port = -1;

    void SetUp() override {
        // Comes before any use of the preference store, so that it works in this test's folder.
        home.asDataHome();
        services::CredentialStore::set(&credentials);
        server = std::make_unique<Server>(home.path());
        port = server->start();
        ASSERT_GT(port, 0);
        ASSERT_TRUE(server->store().createAccount("anna", server::PasswordHasher(server::PasswordHasher::minimum()).hash("secret"), "1"));
    }
    // The credentials are a member of this fixture, so the global pointer to them is cleared
    // before they are destroyed.
    void TearDown() override { services::CredentialStore::set(nullptr); }

    services::AccountClient::Settings settings() const {
        services::AccountClient::Settings s;
        s.serviceUrl = "http://127.0.0.1:" + std::to_string(port);
        s.databaseIdPass = "game-pass";
        s.connectTimeout = 300ms;
        s.requestTimeout = 2000ms;
        return s;
    }
    /// The game's recorder as the test sets it: the run's replay gives `replayed`.
    static void records(services::OnlineGameService& game, const long long& replayed,
                        std::string content = testsupport::kTestContent) {
        // Captures by reference: a test changes its variable between posts and the next replay
        // follows. The variable must therefore be a long long that is still alive when a replay is
        // asked for; a literal would leave a dangling reference.
        game.setReplaySource([&replayed] {
            const std::string r = testsupport::fakeReplay(replayed);
            return std::vector<std::uint8_t>(r.begin(), r.end());
        }, std::move(content));
    }
    // The login is split over two places, the name in the preferences and the password in the
    // credentials, and both are needed to sign in.
    void remember(const std::string& name, const std::string& password) {
        services::PreferenceStore::instance().setString(services::keys::Username, name);
        credentials.setPassword("PASSWORD", password);
    }
    /// Calls as the menu does, a frame at a time, until `done` holds (at most a few seconds).
    template <class Done>
    bool frames(services::OnlineGameService& game, Done done, int limit = 1000) {
        // The sleeps alone make 1000 × 5 ms = 5 s at the default limit, and about 1 s at the 200
        // used where nothing is expected to happen.
        for (int i = 0; i < limit; ++i) {
            // Called for its effect, so the result is dropped: this is what advances the service
            // between checks.
            game.IsPlayerSignedIn();
            if (done()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
};

}  // namespace

TEST_F(OnlineGame, WithoutARememberedLoginNothingIsSentAndTheOutboxWaits) {
    services::OnlineGameService game(settings());
    const long long run = 120;
    records(game, run);
    game.UnlockAchievement("Freebee");
    game.PostScore("WorldLeaderBoard", 120);
    EXPECT_FALSE(frames(game, [&] { return game.IsPlayerSignedIn(); }, 200));
    EXPECT_EQ(game.pending(), 2);
    EXPECT_TRUE(game.isUnlocked("Freebee")) << "kept as the offline service keeps it";
    EXPECT_TRUE(server->store().achievements("anna").empty());
}

TEST_F(OnlineGame, ARememberedLoginSignsInAndTheQueueReachesTheServerOnce) {
    remember("anna", "secret");
    services::OnlineGameService game(settings());
    ASSERT_TRUE(frames(game, [&] { return game.IsPlayerSignedIn(); }));
    // Too large for 32 bits: a cut on the way would leave 705,032,704.
    const long long run = 5'000'000'000LL;
    records(game, run);
    game.UnlockAchievement("Freebee");
    game.UnlockAchievement("Freebee");
    game.PostScore("WorldLeaderBoard", 5'000'000'000LL);
    ASSERT_TRUE(frames(game, [&] { return game.pending() == 0; }));
    server->verified();
    EXPECT_EQ(server->store().achievements("anna").size(), 1u);
    EXPECT_EQ(server->store().rankOf("WorldLeaderBoard", "anna")->score, 5'000'000'000LL);
}

TEST_F(OnlineGame, AWrongRememberedPasswordIsNotSignedInAndNotTriedAgainAndAgain) {
    remember("anna", "wrong!");
    services::OnlineGameService game(settings());
    // Two hundred frames give a service that kept retrying time to pile up failed logins.
    EXPECT_FALSE(frames(game, [&] { return game.IsPlayerSignedIn(); }, 200));
    // The account is not locked by retries: its real password still logs in at once.
    server::AccountService check(server->store(), server::PasswordHasher(server::PasswordHasher::minimum()), {"game", "pass"});
    const std::string data;
    EXPECT_EQ(check.loginUser({"game", "pass", "anna", "secret", nullptr, "127.0.0.1"}).text, "Success");
}

TEST_F(OnlineGame, WhatWasQueuedOfflineIsSentAfterARestartOnceTheServerAnswers) {
    remember("anna", "secret");
    server->stop();
    const long long run = 77;
    {
        services::OnlineGameService game(settings());
        records(game, run);
        game.UnlockAchievement("DressUp");
        game.PostScore("WorldLeaderBoard", 77);
        // The condition never holds, so all 200 frames run; failing to reach the server must not
        // cost an entry its place in the outbox.
        frames(game, [] { return false; }, 200);   // a while without a server
        EXPECT_EQ(game.pending(), 2);
    }
    ASSERT_EQ(server->start(port), port);
    // This service is given no replay source, so the 77 can only pass verification with the replay
    // saved by the first one.
    services::OnlineGameService restarted(settings());
    ASSERT_TRUE(frames(restarted, [&] { return restarted.pending() == 0; }));
    server->verified();
    EXPECT_EQ(server->store().achievements("anna").size(), 1u);
    EXPECT_EQ(server->store().rankOf("WorldLeaderBoard", "anna")->score, 77) << "the replay was kept across the restart";
}

TEST_F(OnlineGame, AScoreIsRankedOnlyWhenItsReplayGivesItAndRefusalsLeaveTheOutbox) {
    remember("anna", "secret");
    services::OnlineGameService game(settings());
    long long run = 300;
    records(game, run);
    ASSERT_TRUE(frames(game, [&] { return game.IsPlayerSignedIn(); }));
    game.PostScore("WorldLeaderBoard", 450);   // a number the run did not reach
    ASSERT_TRUE(frames(game, [&] { return game.pending() == 0; })) << "taken by the server, which decides later";
    // Without this wait the missing rank below would prove nothing, as the verdict might still be
    // on its way.
    server->verified();
    EXPECT_FALSE(server->store().rankOf("WorldLeaderBoard", "anna")) << "a forged score is not ranked";

    records(game, run, "content-of-an-older-game");
    game.PostScore("WorldLeaderBoard", 300);
    ASSERT_TRUE(frames(game, [&] { return game.pending() == 0; })) << "other content is refused for good, so dropped";
    server->verified();
    EXPECT_FALSE(server->store().rankOf("WorldLeaderBoard", "anna"));

    records(game, run);
    game.PostScore("WorldLeaderBoard", 300);
    ASSERT_TRUE(frames(game, [&] { return game.pending() == 0; }));
    server->verified();
    EXPECT_EQ(server->store().rankOf("WorldLeaderBoard", "anna")->score, 300);

    // No recording, or one over the limit: the score stays here only.
    run = 400;
    game.setReplaySource({}, testsupport::kTestContent);
    game.PostScore("WorldLeaderBoard", 400);
    // One byte over the limit.
    game.setReplaySource([] { return std::vector<std::uint8_t>(services::OnlineGameService::kMaxReplayBytes + 1, 1); },
                         testsupport::kTestContent);
    game.PostScore("WorldLeaderBoard", 500);
    // Checked without running a frame: neither score was queued at all, rather than queued and
    // then sent.
    EXPECT_EQ(game.pending(), 0);
    EXPECT_EQ(game.bestScore("WorldLeaderBoard"), 500) << "kept as the offline service keeps it";
}

TEST_F(OnlineGame, OfflineOnlyTheBestWaitingScoreOfABoardKeepsItsReplay) {
    services::OnlineGameService game(settings());   // no remembered login: nothing leaves
    long long run = 0;
    records(game, run);
    for (long long score : {50, 80, 60, 80}) {
        // Set before each post so that the replay matches its score. If the entry for 80 ended up
        // with the replay of 60, the server would not rank it.
        run = score;
        game.PostScore("WorldLeaderBoard", score);
    }
    run = 10;
    game.PostScore("OtherBoard", 10);
    // One score for each board: 80 replaces 50, while 60 and the second 80 add nothing.
    EXPECT_EQ(game.pending(), 2);
    // The service already exists and picks up the login on a later frame.
    remember("anna", "secret");
    ASSERT_TRUE(frames(game, [&] { return game.pending() == 0; }));
    server->verified();
    EXPECT_EQ(server->store().rankOf("WorldLeaderBoard", "anna")->score, 80);
    EXPECT_EQ(server->store().rankOf("OtherBoard", "anna")->score, 10);
}

TEST_F(OnlineGame, AnOutboxFromBeforeReplaysIsUpgradedAndItsScoresWithoutOneAreDropped) {
    remember("anna", "secret");
    auto& prefs = services::PreferenceStore::instance();
    // The old table has no place for a replay and must exist before the service is made, so that
    // the service finds it and upgrades it.
    ASSERT_TRUE(prefs.execute("CREATE TABLE game_service_outbox (id INTEGER PRIMARY KEY, kind TEXT NOT NULL, "
                              "name TEXT NOT NULL, score INTEGER NOT NULL); "
                              "INSERT INTO game_service_outbox (kind, name, score) VALUES ('score', 'WorldLeaderBoard', 999), "
                              "('unlock', 'Freebee', 0)"));
    services::OnlineGameService game(settings());
    // The upgrade itself keeps both rows; the score leaves only once the outbox is worked through.
    EXPECT_EQ(game.pending(), 2);
    ASSERT_TRUE(frames(game, [&] { return game.pending() == 0; }));
    server->verified();
    EXPECT_EQ(server->store().achievements("anna").size(), 1u);
    EXPECT_FALSE(server->store().rankOf("WorldLeaderBoard", "anna")) << "a score without its replay is refused";
}
