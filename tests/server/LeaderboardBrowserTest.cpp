// The leaderboard page as a real browser sees it: a headless Chromium loads the page from a server on
// loopback and the test reads the document the browser built, so escaping faults that only a parser
// shows (a name that turns into markup) are caught. Chromium comes from scripts/setup; without it the
// test fails and says so.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "server/FormCodec.h"
#include "server/HordeServer.h"
#include "tests/support/ReplayVerifierDouble.h"
#include "server/SqliteStore.h"

using namespace server;

namespace {

// Gives the first path that exists and may be executed, or an empty string when neither does,
// which the test reports as a missing installation.
std::string findChromium() {
    for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
        if (access(candidate, X_OK) == 0) return candidate;
    }
    return {};
}

// Makes one shell word of any text. Nothing is special inside single quotes except the quote
// itself, so each one closes the string, adds an escaped quote and opens it again: `it's` becomes
// `'it'\''s'`.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Gives each test its own server on a fresh SQLite file. Tests fill the board through HTTP with
// play and then read the page back through dumpDom.
class LeaderboardBrowser : public ::testing::Test {
protected:
    // Holds both the database and the browser's profile, so removing it clears up everything the
    // test wrote.
    std::filesystem::path folder;
    std::unique_ptr<SqliteStore> store;
    std::unique_ptr<AccountService> accounts;
    std::unique_ptr<HordeServer> http;
    std::thread thread;
    int port = -1;

    void SetUp() override {
        // mkdtemp replaces the six X in place, so it needs a writable string, and `folder` can be
        // set only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "leaderboard-browser-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        store = std::make_unique<SqliteStore>(folder / "server.sqlite3");
        accounts = std::make_unique<AccountService>(*store, PasswordHasher(PasswordHasher::minimum()),
                                                    AccountService::Settings{"game", "gamepass"});
        http = std::make_unique<HordeServer>(*store, *accounts, testsupport::fakeVerifier(), HordeServer::Settings{});
        port = http->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        thread = std::thread([this] { http->run(); });
    }
    void TearDown() override {
        // SetUp may have failed before the server or the thread existed, hence the checks. The
        // thread is joined before the folder is removed, and the error code keeps a failed removal
        // from throwing.
        if (http) http->stop();
        if (thread.joinable()) thread.join();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // Sends the same password and data with each request, whether or not the endpoint needs them.
    // `extra` is appended as it is, so it must start with `&` and be encoded already.
    std::string post(const std::string& path, const std::string& user, const std::string& extra) {
        httplib::Client client("127.0.0.1", port);
        const std::string body = "databaseId=game&databasePass=gamepass&playerUser=" + percentEncode(user) +
                                 "&playerPass=secret&playerData=1&version=1.1.0" + extra;
        auto r = client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
        return r ? percentDecode(r->body, false) : "<no reply>";
    }
    /// Registers `user` and posts `score` with a replay that gives `replayed`.
    void play(const std::string& user, long long score, const char* achievement, std::optional<long long> replayed = {}) {
        ASSERT_EQ(post("/RegisterUser", user, ""), "Success") << user;
        // Without `replayed` the replay gives the claimed score and passes; with it the two can
        // differ, which makes a forged score.
        const std::string reply = post("/api/score", user, "&leaderboard=WorldLeaderBoard&score=" + std::to_string(score) +
                                                               "&replay=" + testsupport::base64(testsupport::fakeReplay(replayed.value_or(score))) +
                                                               "&content=" + testsupport::kTestContent);
        // rfind from position 0 tests for a prefix, so the rest of the reply may vary.
        ASSERT_EQ(reply.rfind(R"({"ok":true,"status":"pending")", 0), 0u) << reply;
        if (achievement) {
            ASSERT_EQ(post("/api/unlock", user, std::string("&achievement=") + achievement), R"({"ok":true})");
        }
    }

    /// The document Chromium built from `url`; empty when it did not run.
    std::string dumpDom(const std::string& chromium, const std::string& url) {
        // A profile of its own keeps the run apart from any browser data of the user.
        const std::filesystem::path profile = folder / "profile";
        std::filesystem::create_directories(profile);
        // The time limit ends a browser that hangs, which would otherwise block the read below for
        // good.
        std::string command = "timeout 90 " + quoted(chromium) +
                              " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
                              " --disable-component-update --disable-sync --user-data-dir=" + quoted(profile.string());
        if (geteuid() == 0) command += " --no-sandbox";   // the sandbox refuses to run as root
        // Error output is dropped so that the pipe carries only the document.
        command += " --dump-dom " + quoted(url) + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return {};
        std::string out;
        std::array<char, 4096> buffer{};
        // Reads until fread gives 0. The buffer has no terminating zero, so each piece is appended
        // with its length.
        for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), n);
        pclose(pipe);
        return out;
    }
};

}  // namespace

TEST_F(LeaderboardBrowser, ChromiumShowsTheRanksAndTheNamesAsText) {
    const std::string chromium = findChromium();
    ASSERT_FALSE(chromium.empty()) << "chromium is not installed: run scripts/setup (it installs Debian's chromium)";
    play("bob", 9'000'000'000LL, "Freebee");
    play("<img src=x onerror=alert(1)>", 700, "Freebee");
    play("anna & co", 500, "DressUp");
    // If the claim were believed, this would be rank 1 and shift every row below.
    play("cheat", 99'999'999'999LL, nullptr, 5);   // a forged score: its replay gives 5
    http->verification()->drain();
    // Written straight to the store after the drain, past the server's queue, so it is still
    // pending when the page is loaded.
    ASSERT_GT(store->addPendingScore("bob", "WorldLeaderBoard", 9'100'000'000LL, testsupport::fakeReplay(1), 9), 0);

    const std::string dom = dumpDom(chromium, "http://127.0.0.1:" + std::to_string(port) + "/");
    // Checked first, so that a browser that failed to run is reported as such and not as a missing
    // row.
    ASSERT_NE(dom.find("<table id=\"top\">"), std::string::npos) << "no leaderboard in what the browser built:\n" << dom;
    // The rows in rank order, each as the browser serialises it.
    const std::string rows[] = {
        R"(<tr><td class="n">1</td><td>bob</td><td class="n">9000000000</td></tr>)",
        R"(<tr><td class="n">2</td><td>&lt;img src=x onerror=alert(1)&gt;</td><td class="n">700</td></tr>)",
        R"(<tr><td class="n">3</td><td>anna &amp; co</td><td class="n">500</td></tr>)",
    };
    std::size_t at = 0;
    for (const std::string& row : rows) {
        const std::size_t found = dom.find(row, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << row << "\n" << dom;
        // The next search starts behind this row, so a row that is present but too early counts as
        // missing.
        at = found + row.size();
    }
    EXPECT_EQ(dom.find("<img"), std::string::npos) << "a name became markup";
    EXPECT_EQ(dom.find("cheat"), std::string::npos) << "a rejected score is not shown";
    EXPECT_EQ(dom.find("9100000000"), std::string::npos) << "a pending score is not shown";
    // The one pending score also checks the singular wording.
    EXPECT_NE(dom.find("1 score is waiting for verification."), std::string::npos) << dom;
    // Bob and the player with the markup name both unlocked Freebee, while only `anna & co`
    // unlocked DressUp.
    EXPECT_NE(dom.find(R"(<tr><td>Freebee</td><td class="n">2</td></tr>)"), std::string::npos) << dom;
    EXPECT_NE(dom.find(R"(<tr><td>DressUp</td><td class="n">1</td></tr>)"), std::string::npos) << dom;
}
