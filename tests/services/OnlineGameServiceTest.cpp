/*
 * Runs OnlineGameService against a real HordeServer that can be stopped and restarted, to check
 * when queued achievements and scores are sent and when they wait. remember() puts a login where
 * the service looks for it, frames() then drives the service as a game loop would, and the tests
 * compare pending() with what the server's store holds. The store belongs to the Server object,
 * not to the running HTTP part, so its data survives a stop.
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
    std::string password(std::string_view n) override {
        auto it = values.find(std::string(n));
        // An unknown name and a stored empty password give the same answer.
        return it == values.end() ? "" : it->second;
    }
    const char* kind() const override { return "memory"; }
};

// A real horde-server on a loopback port that can be stopped and started again on the same port.
class Server {
public:
    explicit Server(const std::filesystem::path& folder) : store_(folder / "server.sqlite3") {}
    ~Server() { stop(); }
    // Port 0 takes any free port; passing the returned number later brings the server back at the
    // same address. Call stop() before starting again, because assigning over a running thread
    // terminates the process.
    int start(int port = 0) {
        http_ = std::make_unique<server::HordeServer>(store_, accounts_);
        port_ = http_->bind("127.0.0.1", port);
        thread_ = std::thread([this] { http_->run(); });
        return port_;
    }
    void stop() {
        // A repeated stop does nothing, so a test can stop the server and the destructor can still
        // call this.
        if (!http_) return;
        http_->stop();
        thread_.join();
        http_.reset();
    }
    server::SqliteStore& store() { return store_; }

private:
    // Has to stand before accounts_, whose initializer uses it.
    server::SqliteStore store_;
    server::AccountService accounts_{store_, server::PasswordHasher(server::PasswordHasher::minimum()), {"game", "pass"}};
    std::unique_ptr<server::HordeServer> http_;
    std::thread thread_;
    int port_ = -1;
};

struct OnlineGame : ::testing::Test {
    testsupport::TempFolder home{"online-game"};
    MemoryCredentials credentials;
    std::unique_ptr<Server> server;
    int port = -1;

    void SetUp() override {
        home.asDataHome();
        // Hands out a plain pointer to a fixture member, so TearDown must take it back before the
        // fixture is destroyed.
        services::CredentialStore::set(&credentials);
        server = std::make_unique<Server>(home.path());
        port = server->start();
        ASSERT_GT(port, 0);
        ASSERT_TRUE(server->store().createAccount("anna", server::PasswordHasher(server::PasswordHasher::minimum()).hash("secret"), "1"));
    }
    void TearDown() override { services::CredentialStore::set(nullptr); }

    services::AccountClient::Settings settings() const {
        services::AccountClient::Settings s;
        s.serviceUrl = "http://127.0.0.1:" + std::to_string(port);
        s.databaseIdPass = "game-pass";
        s.connectTimeout = 300ms;
        s.requestTimeout = 2000ms;
        return s;
    }
    // The name goes to the preferences and the password to the credential store under "PASSWORD";
    // the tests call this before they create the service.
    void remember(const std::string& name, const std::string& password) {
        services::PreferenceStore::instance().setString(services::keys::Username, name);
        credentials.setPassword("PASSWORD", password);
    }
    /// Calls as the menu does, a frame at a time, until `done` holds (at most a few seconds).
    template <class Done>
    bool frames(services::OnlineGameService& game, Done done, int limit = 1000) {
        // Each round sleeps 5 ms, so the default 1000 rounds last at least 5 s and the 200 used
        // for things that must not happen about 1 s.
        for (int i = 0; i < limit; ++i) {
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
    game.UnlockAchievement("Freebee");
    game.PostScore("WorldLeaderBoard", 120);
    EXPECT_FALSE(frames(game, [&] { return game.IsPlayerSignedIn(); }, 200));
    // One achievement and one score, both still queued because nobody is signed in.
    EXPECT_EQ(game.pending(), 2);
    EXPECT_TRUE(game.isUnlocked("Freebee")) << "kept as the offline service keeps it";
    EXPECT_TRUE(server->store().achievements("anna").empty());
}

TEST_F(OnlineGame, ARememberedLoginSignsInAndTheQueueReachesTheServerOnce) {
    remember("anna", "secret");
    services::OnlineGameService game(settings());
    ASSERT_TRUE(frames(game, [&] { return game.IsPlayerSignedIn(); }));
    game.UnlockAchievement("Freebee");
    // Unlocked twice on purpose: the server must end up with a single entry.
    game.UnlockAchievement("Freebee");
    // Does not fit in 32 bits, so the score must stay 64-bit through the queue, the request and
    // the store.
    game.PostScore("WorldLeaderBoard", 5'000'000'000LL);
    ASSERT_TRUE(frames(game, [&] { return game.pending() == 0; }));
    EXPECT_EQ(server->store().achievements("anna").size(), 1u);
    EXPECT_EQ(server->store().rankOf("WorldLeaderBoard", "anna")->score, 5'000'000'000LL);
}

TEST_F(OnlineGame, AWrongRememberedPasswordIsNotSignedInAndNotTriedAgainAndAgain) {
    remember("anna", "wrong!");
    services::OnlineGameService game(settings());
    EXPECT_FALSE(frames(game, [&] { return game.IsPlayerSignedIn(); }, 200));
    // The account is not locked by retries: its real password still logs in at once.
    server::AccountService check(server->store(), server::PasswordHasher(server::PasswordHasher::minimum()), {"game", "pass"});
    const std::string data;
    EXPECT_EQ(check.loginUser({"game", "pass", "anna", "secret", nullptr, "127.0.0.1"}).text, "Success");
}

TEST_F(OnlineGame, WhatWasQueuedOfflineIsSentAfterARestartOnceTheServerAnswers) {
    remember("anna", "secret");
    // Stopped before the service exists, so it never reaches a server in the block below.
    server->stop();
    {
        services::OnlineGameService game(settings());
        game.UnlockAchievement("DressUp");
        game.PostScore("WorldLeaderBoard", 77);
        frames(game, [] { return false; }, 200);   // a while without a server
        // Sends that fail must leave the entries in the queue, not drop them.
        EXPECT_EQ(game.pending(), 2);
    }
    // The same port is needed because settings() still builds the address from it.
    ASSERT_EQ(server->start(port), port);
    // A new object that was given nothing to send: what reaches the server now can only come from
    // what the first one saved.
    services::OnlineGameService restarted(settings());
    ASSERT_TRUE(frames(restarted, [&] { return restarted.pending() == 0; }));
    EXPECT_EQ(server->store().achievements("anna").size(), 1u);
    EXPECT_EQ(server->store().rankOf("WorldLeaderBoard", "anna")->score, 77);
}
