/*
 * Runs the account, score, leaderboard and achievement endpoints over real HTTP, once per store
 * backend. The fixture builds a store, an account service and a server, binds a port and runs the
 * server on its own thread, while the test body acts as the client. Scores pass through two
 * stages: the post is answered at once, and a verification queue decides later, so tests drain
 * that queue before they read results. Some tests stop the server and start another on the same
 * store, which keeps its data between the two.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "server/FormCodec.h"
#include "server/HordeServer.h"
#include "server/SqliteStore.h"
#include "TestStores.h"
#include "tests/support/ReplayVerifierDouble.h"

using namespace server;

namespace {

// A real server on a free loopback port, with a client of the HTTP library.
struct Http : ::testing::TestWithParam<std::string> {
    // Owns the store for the whole test. `store` only borrows from it, and the account service and
    // server are built on that same object, so they are declared after it and destroyed before it.
    std::unique_ptr<servertest::TestStore> storage;
    ServerStore* store = nullptr;
    std::unique_ptr<AccountService> accounts;
    std::unique_ptr<HordeServer> http;
    // Must be joined before the fixture is destroyed, since destroying a joinable std::thread
    // terminates the program; stopServer does that.
    std::thread thread;
    int port = -1;

    // A skip or a failed assertion here keeps the test body from running, but TearDown still runs,
    // perhaps with no server built.
    void SetUp() override {
        SKIP_WITHOUT_POSTGRES(GetParam());
        storage = std::make_unique<servertest::TestStore>(GetParam());
        store = storage->store.get();
        accounts = std::make_unique<AccountService>(*store, PasswordHasher(PasswordHasher::minimum()),
                                                    AccountService::Settings{"game", "gamepass"});
        start(testsupport::fakeVerifier());
    }
    // Also called by tests that need another verifier or other settings, after stopServer. The two
    // size limits are overwritten here whatever the caller passed, so every test using this helper
    // can count on 64 KiB for a body and 32 KiB for a replay.
    void start(ReplayVerifier verifier, HordeServer::Settings settings = {}) {
        settings.maxBodyBytes = 64 * 1024;
        settings.maxReplayBytes = 32 * 1024;
        http = std::make_unique<HordeServer>(*store, *accounts, std::move(verifier), settings);
        // Port 0 lets the system choose a free one. The result is stored before the thread starts,
        // because each client connects to `port`.
        port = http->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        thread = std::thread([this] { http->run(); });
    }
    // The order matters: stop makes run return, join waits for that, and only then is the server
    // destroyed, as the thread is still using it until then. The checks let it be called again
    // with nothing running, as TearDown does after a test that has already stopped the server.
    void stopServer() {
        if (http) http->stop();
        if (thread.joinable()) thread.join();
        http.reset();
    }
    void TearDown() override { stopServer(); }

    // Opens a new connection for each call, so it keeps working after a restart on another port.
    // The result is empty when no reply came, so it has to be tested before it is dereferenced.
    httplib::Result post(const std::string& path, const std::string& body) {
        httplib::Client client("127.0.0.1", port);
        client.set_tcp_nodelay(true);
        return client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
    }
    // Names, passwords and data are percent-encoded because a raw `&` or `=` in them would split
    // the form into other fields. A null `data` leaves the playerData field out, whereas an empty
    // string would still send it.
    std::string form(const std::string& user, const std::string& pass, const std::string* data = nullptr) {
        std::string body = "databaseId=game&databasePass=gamepass&playerUser=" + percentEncode(user) +
                           "&playerPass=" + percentEncode(pass);
        if (data) body += "&playerData=" + percentEncode(*data);
        return body + "&version=1.1.0";
    }
    /// A score post with the replay `replay` (sent as the game sends it) of content `content`.
    httplib::Result score(const std::string& user, long long value, const std::string& replay,
                          const std::string& content = testsupport::kTestContent) {
        // Uses the fixed password of registerPlayers, so it suits only accounts registered with
        // "secret". The replay goes in as base64 without percent-encoding, while the content text
        // is encoded.
        return post("/api/score", form(user, "secret") + "&leaderboard=WorldLeaderBoard&score=" + std::to_string(value) +
                                      "&replay=" + testsupport::base64(replay) + "&content=" + percentEncode(content));
    }
    // The player name goes into the URL as it is, so pass only names without reserved characters.
    // With no reply the result is a null JSON value.
    nlohmann::json board(const std::string& player = "") {
        httplib::Client client("127.0.0.1", port);
        auto r = client.Get(("/api/leaderboard?limit=10" + (player.empty() ? "" : "&player=" + player)).c_str());
        return r ? nlohmann::json::parse(r->body) : nlohmann::json();
    }
    void registerPlayers(std::initializer_list<const char*> names) {
        // form takes the data by pointer, so the text needs a variable that outlives the call.
        const std::string one = "1";
        for (const char* name : names) ASSERT_EQ(reply("/RegisterUser", form(name, "secret", &one)), "Success");
    }
    // Decodes the body so that tests can compare plain text. The placeholder for a lost reply
    // matches none of the expected texts, so the comparison fails with a readable message instead
    // of dereferencing an empty result.
    std::string reply(const std::string& path, const std::string& body) {
        auto r = post(path, body);
        if (!r) return "<no reply>";
        return percentDecode(r->body, false);
    }
};

}  // namespace

TEST_P(Http, TheFourEndpointsAnswerWithTheProtocolsTexts) {
    const std::string one = "1";
    EXPECT_EQ(reply("/RegisterUser", form("Jörg", "s3cret&=", &one)), "Success");
    // A taken name is refused even though the password differs, and the first password stays
    // valid, as the login below shows.
    EXPECT_EQ(reply("/RegisterUser", form("Jörg", "x", &one)), "UserError");
    EXPECT_EQ(reply("/LoginUser", form("Jörg", "s3cret&=")), "Success");
    // This is what would be left of the password if its `&=` had been read as form syntax.
    // PassError here shows that the whole text was stored.
    EXPECT_EQ(reply("/LoginUser", form("Jörg", "s3cret")), "PassError");
    // Without the umlaut it is another name, hence an unknown user and not a wrong password.
    EXPECT_EQ(reply("/LoginUser", form("Jorg", "s3cret&=")), "UserError");
    EXPECT_EQ(reply("/GetUserData", form("Jörg", "s3cret&=")), "1");
    // A data text with every awkward character comes back whole.
    const std::string data = "Level0,Level1-Costume0%-Hair 2+&=\n";
    EXPECT_EQ(reply("/SetUserData", form("Jörg", "s3cret&=", &data)), "Success");
    EXPECT_EQ(reply("/GetUserData", form("Jörg", "s3cret&=")), data);
    EXPECT_EQ(reply("/GetUserData", "garbage"), "Error");
    EXPECT_EQ(reply("/SetUserData", ""), "Error");
}

TEST_P(Http, BadRequestsGetAnHttpErrorAndTheServerGoesOn) {
    // 100 KiB against the 64 KiB body limit set in start.
    auto big = post("/RegisterUser", std::string(100 * 1024, 'a'));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    httplib::Client client("127.0.0.1", port);
    auto missing = client.Get("/nothing-here");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    auto noPlayer = client.Get("/api/achievements");
    ASSERT_TRUE(noPlayer);
    EXPECT_EQ(noPlayer->status, 400);
    // Both the account and the score are bad here. The 401 shows that the credentials are judged
    // before the score; with a valid login the same kind of score gets 400, as the next test
    // checks.
    auto badScore = post("/api/score", form("nobody", "pw") + "&leaderboard=WorldLeaderBoard&score=12x");
    ASSERT_TRUE(badScore);
    EXPECT_EQ(badScore->status, 401);
    // Asked last on purpose: the server must still answer after all the refused requests above.
    auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->body, "ok");
}

TEST_P(Http, ScoresAndAchievementsNeedTheAccountsPasswordAndShowInJsonAndOnThePage) {
    const std::string one = "1";
    ASSERT_EQ(reply("/RegisterUser", form("ann", "secret", &one)), "Success");
    // A name made of markup, to tell the JSON reply, which carries it unchanged, from the page,
    // which must escape it.
    ASSERT_EQ(reply("/RegisterUser", form("<b>bob</b>", "secret", &one)), "Success");
    auto wrong = post("/api/score", form("ann", "nope!!") + "&leaderboard=WorldLeaderBoard&score=999");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);
    auto bad = post("/api/score", form("ann", "secret") + "&leaderboard=WorldLeaderBoard&score=9x");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    ASSERT_EQ(score("ann", -5, testsupport::fakeReplay(-5))->status, 202);
    // Nine billion does not fit in 32 bits, so a narrowing anywhere between the form, the store
    // and the output would change the number.
    ASSERT_EQ(score("<b>bob</b>", 9000000000, testsupport::fakeReplay(9000000000))->status, 202);
    // A 202 only means the score was accepted for verification. Without this wait the board could
    // be read before either score is decided.
    http->verification()->drain();
    ASSERT_EQ(post("/api/unlock", form("ann", "secret") + "&achievement=Freebee")->status, 200);
    // Unlocking the same achievement again is not an error.
    ASSERT_EQ(post("/api/unlock", form("ann", "secret") + "&achievement=Freebee")->status, 200);

    httplib::Client client("127.0.0.1", port);
    auto board = client.Get("/api/leaderboard?player=ann&limit=5");
    ASSERT_TRUE(board);
    // Compares the whole text, so the order of keys counts as well as the values. The player's own
    // entry comes in addition to the place in the top list.
    EXPECT_EQ(board->body,
              R"({"leaderboard":"WorldLeaderBoard","player":{"player":"ann","rank":2,"score":-5},)"
              R"("top":[{"player":"<b>bob</b>","rank":1,"score":9000000000},{"player":"ann","rank":2,"score":-5}]})");
    auto mine = client.Get("/api/achievements?player=ann");
    ASSERT_TRUE(mine);
    EXPECT_NE(mine->body.find(R"("id":"Freebee")"), std::string::npos);
    auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("&lt;b&gt;bob&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(page->body.find("<b>bob</b>"), std::string::npos) << "names are escaped on the page";
    EXPECT_NE(page->body.find("9000000000"), std::string::npos);
    EXPECT_NE(page->body.find("Freebee"), std::string::npos);
}

TEST_P(Http, AScoreIsShownOnlyOnceItsReplayGivesExactlyThatScore) {
    registerPlayers({"ann", "bob", "cat", "dan", "eve", "fay"});
    // The player's score, what its replay gives, and what the server must answer and decide.
    struct Case {
        const char* player;
        long long claimed;
        std::string replay;
        std::string content;
        int status;
        const char* state;   // after verification; none when refused at the door
    };
    // Each accepted case has its own player, so no result hides another; fay can appear twice
    // because both of her posts are refused. The last replay is 33792 bytes, which makes 45056
    // characters of base64: above the replay limit of 32768 but below the body limit of 65536, so
    // it is the replay limit that answers.
    const std::vector<Case> cases{
        {"ann", 1200, testsupport::fakeReplay(1200), testsupport::kTestContent, 202, "verified"},
        {"bob", 1500, testsupport::fakeReplay(1400), testsupport::kTestContent, 202, "rejected"},   // a forged score
        {"cat", 900, "\x01\x02garbage", testsupport::kTestContent, 202, "rejected"},             // malformed
        {"dan", 700, "throw", testsupport::kTestContent, 202, "rejected"},                          // simulation failed
        {"eve", 800, testsupport::fakeReplay(800), "another-content", 409, nullptr},
        {"fay", 600, "", testsupport::kTestContent, 400, nullptr},                                  // no replay
        {"fay", 600, std::string(33 * 1024, 'x'), testsupport::kTestContent, 413, nullptr},         // over the replay cap
    };
    std::vector<std::int64_t> ids;
    for (const Case& c : cases) {
        auto r = score(c.player, c.claimed, c.replay, c.content);
        ASSERT_TRUE(r) << c.player;
        EXPECT_EQ(r->status, c.status) << c.player;
        const auto body = nlohmann::json::parse(r->body);
        EXPECT_EQ(body["ok"], c.status == 202) << c.player;
        // Refused posts have no id, but a 0 is stored for them so that `ids` and `cases` share
        // their indexes.
        ids.push_back(c.status == 202 ? body["id"].get<std::int64_t>() : 0);
        if (c.status == 202) {
            EXPECT_EQ(body["status"], "pending");
        }
        if (c.status == 413) {
            EXPECT_EQ(body["limit"], 32 * 1024) << body.dump();
        }
        if (c.status == 409) {
            EXPECT_EQ(body["error"], "content");
            EXPECT_EQ(body["expected"], testsupport::kTestContent);
            EXPECT_NE(body["message"].get<std::string>().find("another-content"), std::string::npos) << body.dump();
        }
    }
    // All accepted posts must be decided before the states are read below.
    http->verification()->drain();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (!cases[i].state) continue;
        const auto state = store->postState(ids[i]);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->state, cases[i].state) << cases[i].player << ": " << state->reason;
    }
    // Index 1 is bob, who claimed 1500 with a replay of 1400, and index 3 is dan, whose simulation
    // throws. Reordering the cases breaks these lookups.
    EXPECT_EQ(store->postState(ids[1])->reason, "replay gives 1400, not 1500");
    EXPECT_EQ(store->postState(ids[3])->reason, "simulation failed: the simulation broke");
    EXPECT_EQ(store->pendingScore(ids[0]), std::nullopt) << "a decided score lets its replay go";
    EXPECT_EQ(board("bob").dump(), R"({"leaderboard":"WorldLeaderBoard","player":{"player":"bob","rank":null},)"
                                   R"("top":[{"player":"ann","rank":1,"score":1200}]})");
    // Four posts were accepted: ann's verified, and bob's, cat's and dan's rejected. Posts refused
    // at once are in neither count.
    EXPECT_EQ(http->verification()->counts().verified, 1u);
    EXPECT_EQ(http->verification()->counts().rejected, 3u);

    // A score no better than the verified best has nothing to verify; a better one replaces it.
    auto same = score("ann", 1200, testsupport::fakeReplay(1200));
    // 200 and not 202, as nothing was queued. An equal score counts as not better.
    EXPECT_EQ(same->status, 200);
    EXPECT_EQ(nlohmann::json::parse(same->body)["status"], "not better");
    ASSERT_EQ(score("ann", 2000, testsupport::fakeReplay(2000))->status, 202);
    http->verification()->drain();
    EXPECT_EQ(board()["top"][0]["score"], 2000);

    // A body over the score's own limit is refused before it is read, with the same clear reply.
    auto huge = post("/api/score", form("ann", "secret") + "&leaderboard=WorldLeaderBoard&score=1&replay=" +
                                       std::string(200 * 1024, 'A') + "&content=" + testsupport::kTestContent);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 413);
    EXPECT_EQ(nlohmann::json::parse(huge->body)["error"], "replay too large");
    EXPECT_EQ(nlohmann::json::parse(huge->body)["limit"], 32 * 1024);
    // The escapes decode to `+/=`, which is not accepted as a replay.
    auto notBase64 = post("/api/score", form("ann", "secret") + "&leaderboard=WorldLeaderBoard&score=1&replay=%2B%2F%3D&content=" +
                                            testsupport::kTestContent);
    EXPECT_EQ(notBase64->status, 400);
}

TEST_P(Http, AFullVerificationQueueRefusesMoreWorkAndThenTakesItAgain) {
    // The verifier and the settings are given when a server is built, so the one from SetUp has to
    // go first.
    stopServer();
    // One worker held inside its first simulation, and room for two more in the queue.
    std::mutex m;
    std::condition_variable cv;
    // Both flags are guarded by `m`: `inside` tells the test that the worker has begun, `release`
    // tells the worker to go on.
    bool inside = false, release = false;
    ReplayVerifier gate = testsupport::fakeVerifier();
    // `inner` takes its copy of the simulation before the assignment replaces it; calling
    // gate.simulate from inside would recurse instead. The wait gives up `m` while it blocks, so
    // the test can take the lock. Once `release` is true, later simulations pass straight through.
    gate.simulate = [&, inner = gate.simulate](std::span<const std::uint8_t> bytes) {
        std::unique_lock lock(m);
        inside = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        lock.unlock();
        return inner(bytes);
    };
    HordeServer::Settings settings;
    settings.verification.workers = 1;
    settings.verification.queueLimit = 2;
    settings.busyRetryAfter = std::chrono::seconds(7);
    start(gate, settings);
    registerPlayers({"ann", "bob", "cat", "dan"});
    ASSERT_EQ(score("ann", 10, testsupport::fakeReplay(10))->status, 202);
    {
        // Until the worker has taken ann's score it still fills one of the two queue places, and
        // cat's post below could be refused.
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return inside; });
    }
    EXPECT_EQ(score("bob", 20, testsupport::fakeReplay(20))->status, 202);
    EXPECT_EQ(score("cat", 30, testsupport::fakeReplay(30))->status, 202);
    // One score is held in the worker and two are waiting, so the fourth finds no room.
    auto busy = score("dan", 40, testsupport::fakeReplay(40));
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->status, 503);
    EXPECT_EQ(busy->get_header_value("Retry-After"), "7");
    // A repeated post (its first reply lost on the way) is not queued a second time, full queue or not.
    auto again = score("ann", 10, testsupport::fakeReplay(10));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 202);
    EXPECT_EQ(nlohmann::json::parse(again->body)["waiting"], 10);
    EXPECT_EQ(nlohmann::json::parse(busy->body)["error"], "busy");
    // The three are those of ann, bob and cat. Ann's repeated post added none.
    EXPECT_EQ(store->totals().pending, 3) << "the refused score was not kept";
    EXPECT_EQ(board()["top"].size(), 0u) << "nothing is shown before its verification";
    {
        // Set under the lock so that the worker cannot miss it between checking the flag and going
        // to sleep. This has to come before drain, which would otherwise wait for a worker that
        // never finishes.
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    http->verification()->drain();
    EXPECT_EQ(score("dan", 40, testsupport::fakeReplay(40))->status, 202);
    http->verification()->drain();
    EXPECT_EQ(board()["top"].size(), 4u);
    EXPECT_EQ(store->totals().pending, 0);
}

TEST_P(Http, ScoresLeftPendingAreVerifiedAfterARestartAndAServerWithoutAVerifierTakesNone) {
    registerPlayers({"ann", "bob"});
    stopServer();
    // As a server that stopped with work in its queue leaves them.
    ASSERT_GT(store->addPendingScore("ann", "WorldLeaderBoard", 50, testsupport::fakeReplay(50), 1), 0);
    // Claims 70 with a replay that gives 60, so bob must be missing from the board after the
    // restart.
    ASSERT_GT(store->addPendingScore("bob", "WorldLeaderBoard", 70, testsupport::fakeReplay(60), 2), 0);
    // An unknown player yields 0 in place of a positive id.
    EXPECT_EQ(store->addPendingScore("nobody", "WorldLeaderBoard", 70, testsupport::fakeReplay(70), 2), 0);
    HordeServer::Settings settings;
    settings.verification.queueLimit = 1;   // the backlog is taken in steps as room allows
    start(testsupport::fakeVerifier(), settings);
    http->verification()->drain();
    EXPECT_EQ(board()["top"].dump(), R"([{"player":"ann","rank":1,"score":50}])");
    EXPECT_EQ(store->totals().pending, 0);

    stopServer();
    // Built by hand because start always passes a verifier.
    http = std::make_unique<HordeServer>(*store, *accounts);
    port = http->bind("127.0.0.1", 0);
    thread = std::thread([this] { http->run(); });
    auto refused = score("bob", 99, testsupport::fakeReplay(99));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    // The refused score was not stored for later either.
    EXPECT_EQ(store->totals().pending, 0);
}

// Runs every test once per store, and the generator puts the store's name at the end of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Stores, Http, ::testing::Values("sqlite", "postgres"),
                         [](const auto& tested) { return tested.param; });
