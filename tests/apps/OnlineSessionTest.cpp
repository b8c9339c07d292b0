// A console session of the real horde-sim against a real horde-server: register through the account
// screen, buy a costume while logged in, restore it on a second machine, and read the leaderboard through
// its in-game view. `wait` runs frames against the wall clock so the service's replies arrive.
#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/SqliteStore.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {


/// The answers of `script` run by horde-sim with `settings`, one JSON value a line, and its exit status.
std::vector<nlohmann::json> session(const fs::path& dir, const std::string& name, const std::string& script,
                                    const fs::path& settings, const fs::path& dataHome, int& status) {
    // Named after the session, so that two sessions in one folder keep separate scripts.
    const fs::path file = dir / (name + ".hsim");
    std::ofstream(file) << script;
    fs::create_directories(dataHome);
    // The variable is set for this one command only, which is what lets two sessions act as two
    // machines. The single quotes keep paths with spaces whole.
    const std::string command = "XDG_DATA_HOME='" + dataHome.string() + "' '" + HORDE_SIM_BINARY + "' --settings '" +
                                settings.string() + "' script '" + file.string() + "' 2>/dev/null";
    std::vector<nlohmann::json> out;
    FILE* p = popen(command.c_str(), "r");
    // An answer has to fit this buffer, as fgets hands over a longer line in pieces. A line that
    // is not JSON becomes a discarded value instead of throwing, and still takes its place in the
    // list.
    char line[65536];
    while (fgets(line, sizeof line, p)) out.push_back(nlohmann::json::parse(line, nullptr, false));
    // pclose waits for the process to end, so the status is known only after all its output has
    // been read.
    status = WEXITSTATUS(pclose(p));
    return out;
}

}  // namespace

TEST(OnlineSession, RegistersBuysRestoresAndReadsTheLeaderboardThroughTheScreens) {
    testsupport::TempFolder dir("online-session");
    testsupport::ServerProcess server({"--listen", "127.0.0.1:0", "--data", (dir / "server").string(), "--database-id",
                                       "game", "--database-pass", "pw", "--password-hash", "minimum"});
    ASSERT_GT(server.port(), 0);
    const fs::path settings = dir / "deployment.json";
    std::ofstream(settings) << nlohmann::json{{"merchUrl", "https://example.com/m"},
                                              {"storeUrl", "https://example.com/s"},
                                              {"accountServiceUrl", "http://127.0.0.1:" + std::to_string(server.port())},
                                              {"databaseIdPass", "game-pw"}}
                                   .dump();
    int status = -1;
    const auto first = session(dir.path(), "first", R"(pref-set GAME_CREDITS 100
load Account
frames 3
call AccountScreen AccountScreenManager Login_RegisterButtonPressed
set AccountScreen/Panels/Register/Username InputField text "zedplayer"
set AccountScreen/Panels/Register/Password InputField text "secret-9"
set AccountScreen/Panels/Register/ConfirmPassword InputField text "secret-9"
call AccountScreen AccountScreenManager Register_RegisterButtonPressed
wait 3
get AccountScreen/Panels/Register/Error Text text
pref-get USERNAME
call GameController GameController CharacterMenuSelect
call GameController GameController NextCostume
call GameController GameController SelectCostume
wait 3
pref-get Costume1
)", settings, dir / "home1", status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(first.size(), 16u);
    EXPECT_EQ(first[9]["value"], "") << "registered without a message";
    EXPECT_EQ(first[10]["value"], "zedplayer") << "the login is remembered";
    EXPECT_EQ(first[15]["value"], 0) << "the costume is bought";
    {
        httplib::Client client("127.0.0.1", server.port());
        auto r = client.Post("/GetUserData", "databaseId=game&databasePass=pw&playerUser=zedplayer&playerPass=secret-9&version=1.1.0",
                             "application/x-www-form-urlencoded");
        ASSERT_TRUE(r);
        EXPECT_NE(r->body, "1") << "the purchase sent the save string";
        // A verified score, written as the server's verification pool ranks one (posting a run's replay
        // is the end-to-end test's).
        server::SqliteStore store(dir / "server" / "horde-server.sqlite3");
        ASSERT_TRUE(store.postScore("zedplayer", "WorldLeaderBoard", 4321, 1));
    }

    // Another machine: a fresh data folder, the same account.
    const auto second = session(dir.path(), "second", R"(load Account
frames 3
set AccountScreen/Panels/Login/Username InputField text "zedplayer"
set AccountScreen/Panels/Login/Password InputField text "secret-9"
call AccountScreen AccountScreenManager Login_LoginButtonPressed
wait 3
pref-get Costume1
call GameController GameController Restore
wait 4
pref-get Costume1
call GameController GameController LoadLeaderboard
wait 3
get LeaderboardScreen/Panel/Rows Text text
)", settings, dir / "home2", status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(second.size(), 13u);
    EXPECT_EQ(second[6]["value"], nullptr) << "not bought on this machine";
    EXPECT_EQ(second[9]["value"], 0) << "restored from the account";
    const std::string rows = second[12].value("value", "");
    EXPECT_NE(rows.find("zedplayer"), std::string::npos) << rows;
    EXPECT_NE(rows.find("4321"), std::string::npos) << rows;
}
