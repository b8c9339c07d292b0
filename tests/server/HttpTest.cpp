/*
 * Starts a HordeServer inside the test process and checks its replies over loopback HTTP, with the
 * suite repeated for a SQLite and a PostgreSQL store. SetUp builds the store, then the account
 * service, then the server, binds a port and gives run() to a background thread, which TearDown
 * ends with stop() and a join. Tests build their bodies with form() and send them through post()
 * when the HTTP status matters, or reply() when only the decoded text does.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "server/FormCodec.h"
#include "server/HordeServer.h"
#include "server/SqliteStore.h"
#include "TestStores.h"

using namespace server;

namespace {

// A real server on a free loopback port, with a client of the HTTP library.
struct Http : ::testing::TestWithParam<std::string> {
    // Members are destroyed in reverse order, so the server goes before the accounts and storage
    // it was built on. Keep this order when adding fields.
    std::unique_ptr<servertest::TestStore> storage;
    ServerStore* store = nullptr;
    std::unique_ptr<AccountService> accounts;
    std::unique_ptr<HordeServer> http;
    std::thread thread;
    int port = -1;

    void SetUp() override {
        SKIP_WITHOUT_POSTGRES(GetParam());
        storage = std::make_unique<servertest::TestStore>(GetParam());
        store = storage->store.get();
        // This pair must match the databaseId and databasePass that form() writes.
        accounts = std::make_unique<AccountService>(*store, PasswordHasher(PasswordHasher::minimum()),
                                                    AccountService::Settings{"game", "gamepass"});
        HordeServer::Settings settings;
        settings.maxBodyBytes = 64 * 1024;
        http = std::make_unique<HordeServer>(*store, *accounts, settings);
        // Port 0 lets the system pick a free port, and bind() returns the one chosen. Binding
        // before the thread starts means the tests know the port, and an early request waits for
        // run() instead of being refused.
        port = http->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        thread = std::thread([this] { http->run(); });
    }
    void TearDown() override {
        // The stop has to come before the join, since run() would otherwise keep the thread busy
        // forever. Both checks cover a SetUp that ended early.
        if (http) http->stop();
        if (thread.joinable()) thread.join();
    }

    httplib::Result post(const std::string& path, const std::string& body) {
        httplib::Client client("127.0.0.1", port);
        client.set_tcp_nodelay(true);
        return client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
    }
    // Encoding keeps a password such as s3cret&= in one field, as s3cret%26%3D. A null data leaves
    // playerData out, which differs from sending it empty.
    std::string form(const std::string& user, const std::string& pass, const std::string* data = nullptr) {
        std::string body = "databaseId=game&databasePass=gamepass&playerUser=" + percentEncode(user) +
                           "&playerPass=" + percentEncode(pass);
        if (data) body += "&playerData=" + percentEncode(*data);
        return body + "&version=1.1.0";
    }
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
    EXPECT_EQ(reply("/RegisterUser", form("Jörg", "x", &one)), "UserError");
    EXPECT_EQ(reply("/LoginUser", form("Jörg", "s3cret&=")), "Success");
    EXPECT_EQ(reply("/LoginUser", form("Jörg", "s3cret")), "PassError");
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
    // 102400 bytes against the limit of 65536 set in SetUp.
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
    // The score is malformed too, yet the answer is 401 and not 400: the account is checked before
    // the score is parsed.
    auto badScore = post("/api/score", form("nobody", "pw") + "&leaderboard=WorldLeaderBoard&score=12x");
    ASSERT_TRUE(badScore);
    EXPECT_EQ(badScore->status, 401);
    auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->body, "ok");
}

TEST_P(Http, ScoresAndAchievementsNeedTheAccountsPasswordAndShowInJsonAndOnThePage) {
    const std::string one = "1";
    ASSERT_EQ(reply("/RegisterUser", form("ann", "secret", &one)), "Success");
    ASSERT_EQ(reply("/RegisterUser", form("<b>bob</b>", "secret", &one)), "Success");
    auto wrong = post("/api/score", form("ann", "nope!!") + "&leaderboard=WorldLeaderBoard&score=999");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);
    auto bad = post("/api/score", form("ann", "secret") + "&leaderboard=WorldLeaderBoard&score=9x");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    ASSERT_EQ(post("/api/score", form("ann", "secret") + "&leaderboard=WorldLeaderBoard&score=-5")->status, 200);
    // Nine billion does not fit in 32 bits, so this fails if a score is narrowed on its way to the
    // store, the JSON or the page.
    ASSERT_EQ(post("/api/score", form("<b>bob</b>", "secret") + "&leaderboard=WorldLeaderBoard&score=9000000000")->status, 200);
    ASSERT_EQ(post("/api/unlock", form("ann", "secret") + "&achievement=Freebee")->status, 200);
    // Unlocking the same achievement again is answered as a success, not an error.
    ASSERT_EQ(post("/api/unlock", form("ann", "secret") + "&achievement=Freebee")->status, 200);

    httplib::Client client("127.0.0.1", port);
    auto board = client.Get("/api/leaderboard?player=ann&limit=5");
    ASSERT_TRUE(board);
    // The exact text fixes the key order too. Ann's -5 also shows that the refused 999 and 9x left
    // nothing behind.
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

// The store's name becomes the test's suffix, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, Http, ::testing::Values("sqlite", "postgres"),
                         [](const auto& tested) { return tested.param; });
