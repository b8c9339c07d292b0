// The menu's leaderboard and achievements views over the shipped menu, worked with a pad on a television
// device, fed by a real horde-server on loopback: the buttons show while signed in, each view opens from
// its button, fills in the background while frames go on, and closes with Back.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/data/ObjectPath.h"
#include "engine/input/Device.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "frontend/LeaderboardView.h"
#include "level/GameContent.h"
#include "server/HordeServer.h"
#include "server/SqliteStore.h"
#include "services/GameService.h"
#include "services/LeaderboardClient.h"
#include "services/PreferenceKeys.h"
#include "services/PreferenceStore.h"
#include "tests/support/TempFolder.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

// Fixed game-time step for each frame; real time passes separately, in the sleeps of untilLoaded.
constexpr float kFrame = 1.0f / 60.0f;

/// Signed in or not, as the test says; records nothing.
class SignIn : public services::GameService {
public:
    // Starts true so the menu loaded in SetUp already shows its online buttons; a test may flip it
    // between frames.
    bool signedIn = true;
    void UnlockAchievement(std::string_view) override {}
    void PostScore(std::string_view, std::int64_t) override {}
    bool IsPlayerSignedIn() override { return signedIn; }
};

// The test and the server share one `store`: a test writes scores straight into it, and the view
// sees them only through the HTTP client. `http->run()` has its own thread while the engine's
// frames run on the test's.
class LeaderboardViews : public ::testing::Test {
protected:
    void SetUp() override {
        home.asDataHome();
        // One hash serves all three accounts, since no test here logs in with a password.
        const std::string hash = server::PasswordHasher(server::PasswordHasher::minimum()).hash("secret");
        // The third name carries markup on purpose: the rows must show it letter for letter, not
        // as bold text.
        for (const char* name : {"anna", "bob", "<b>carl</b>"}) ASSERT_TRUE(store.createAccount(name, hash, "1"));
        ASSERT_TRUE(store.postScore("bob", "WorldLeaderBoard", 900, 1));
        ASSERT_TRUE(store.postScore("<b>carl</b>", "WorldLeaderBoard", 700, 2));
        ASSERT_TRUE(store.postScore("anna", "WorldLeaderBoard", 500, 3));
        ASSERT_TRUE(store.unlock("anna", "Freebee", 4));
        http = std::make_unique<server::HordeServer>(store, accounts);
        // Port 0 lets the system pick a free port, so parallel runs do not collide; the port
        // returned goes into the client's URL below.
        port = http->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        thread = std::thread([this] { http->run(); });
        services::AccountClient::Settings s;
        s.serviceUrl = "http://127.0.0.1:" + std::to_string(port);
        s.connectTimeout = 300ms;
        // A request that uses up this limit takes about as long as the 1000 sleeps of 2 ms in
        // untilLoaded, so raising it means raising that loop's count too.
        s.requestTimeout = 2000ms;
        client = std::make_unique<services::LeaderboardClient>(s);

        // This name decides which row gets "< you" and whose rank is shown, so it is stored before
        // any view opens.
        services::PreferenceStore::instance().setString(services::keys::Username, "anna");
        services::GameService::set(&service);
        services::LeaderboardClient::set(client.get());
        e.log().setEcho(false);
        Device::get().setModelName("ATF set-top box");
        Device::get().resetTelevisionTest();
        std::string error;
        ASSERT_TRUE(installGameContent(e, error)) << error;
        ASSERT_TRUE(e.scenes().loadScene("Menu").ok());
        e.frame(kFrame);
        e.frame(kFrame);
    }
    void TearDown() override {
        // Device::get() is shared by the whole process, so the model name is put back for the
        // tests that run after this one.
        Device::get().setModelName("PC");
        Device::get().setUiMode(UiMode::Normal);
        Device::get().resetTelevisionTest();
        services::LeaderboardClient::set(nullptr);
        services::GameService::set(nullptr);
        // Null when the test has already shut the server down itself, or when SetUp failed before
        // making it; joining an already joined thread would throw.
        if (http) {
            http->stop();
            thread.join();
        }
    }

    void submit() {
        // Press and release both go in before the frame, so no button stays held and a later
        // submit() is a new press.
        Input::get().pressKey(Key::JoystickButton0);
        Input::get().releaseKey(Key::JoystickButton0);
        e.frame(kFrame);
        e.frame(kFrame);   // a scene asked for during the frame loads at its end; its starts run next frame
    }
    void push(const char* axis, float value) {
        Input::get().setAxis(axis, value, AxisSource::Pad);
        e.frame(kFrame);
        // The stick returns to rest for a frame, so each call is one separate move and reach() can
        // repeat it.
        Input::get().setAxis(axis, 0.0f, AxisSource::Pad);
        e.frame(kFrame);
    }
    std::string selected() {
        GameObject* s = EventSystem::current() ? EventSystem::current()->currentSelected() : nullptr;
        return s ? s->path() : std::string("(none)");
    }
    /// Moves the pad's selection to `path` from the menu's default: right to the column of the online
    /// buttons, then down it [a few steps at most].
    bool reach(const std::string& path) {
        // rfind with position 0 matches only at the start, so this tests for a path beginning with
        // FreeReward. Moving right ends there, at the target itself, or after three pushes.
        for (int i = 0; i < 3 && selected().rfind("Canvas/MainButtons/FreeReward", 0) != 0 && selected() != path; ++i)
            push("Horizontal", 1.0f);
        for (int i = 0; i < 4 && selected() != path; ++i) push("Vertical", -1.0f);
        // Both loops are bounded, so a changed menu layout gives false here instead of an endless
        // test.
        return selected() == path;
    }
    std::vector<std::string> loaded() {
        std::vector<std::string> names;
        e.scenes().forEachScene([&](const Scene& s) {
            if (s.name() != "DontDestroyOnLoad") names.push_back(s.name());
        });
        return names;
    }
    // A missing object or one without a Text gives a readable marker, not a crash. The marker
    // differs from "Loading...", so untilLoaded returns true at once for a wrong path and the
    // check on the text after it must catch that.
    std::string text(const std::string& path) {
        GameObject* o = resolvePath(path);
        Text* t = o ? o->getComponent<Text>() : nullptr;
        return t ? t->text : "(missing " + path + ")";
    }
    /// Frames, as the game runs them, until the view's status no longer says it is loading.
    bool untilLoaded(const std::string& status) {
        // The frame comes before the check so the view can take in an answer; the sleep leaves the
        // server's thread time to produce one. False means the view was still loading after 1000
        // rounds.
        for (int i = 0; i < 1000; ++i) {
            e.frame(kFrame);
            if (text(status) != "Loading...") return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    // Members are destroyed in reverse order: the engine goes first, while the service and client
    // its scenes use still exist, and the folder goes last, after the store whose file lies in it.
    testsupport::TempFolder home{"leaderboard-view"};
    server::SqliteStore store{home.path() / "server.sqlite3"};
    server::AccountService accounts{store, server::PasswordHasher(server::PasswordHasher::minimum()), {"game", "pass"}};
    std::unique_ptr<server::HordeServer> http;
    std::thread thread;
    int port = -1;
    std::unique_ptr<services::LeaderboardClient> client;
    SignIn service;
    Engine e;
};

}  // namespace

TEST_F(LeaderboardViews, TheButtonsShowOnlyWhileSignedIn) {
    EXPECT_TRUE(resolvePath("Canvas/MainButtons/LeaderBoard")->activeInHierarchy());
    EXPECT_TRUE(resolvePath("Canvas/MainButtons/Achivements")->activeInHierarchy());
    service.signedIn = false;
    e.frame(kFrame);
    EXPECT_FALSE(resolvePath("Canvas/MainButtons/LeaderBoard")->activeInHierarchy());
    EXPECT_FALSE(resolvePath("Canvas/MainButtons/Achivements")->activeInHierarchy());
}

TEST_F(LeaderboardViews, TheLeaderboardShowsTheTopScoresAndThePlayersRankAndClosesWithThePad) {
    ASSERT_TRUE(reach("Canvas/MainButtons/LeaderBoard")) << selected();
    submit();
    // The view is loaded on top of the menu, which stays; the order of the names counts in this
    // comparison.
    EXPECT_EQ(loaded(), (std::vector<std::string>{"Menu", "Leaderboard"}));
    EXPECT_EQ(selected(), "LeaderboardScreen/Panel/Back");
    ASSERT_TRUE(untilLoaded("LeaderboardScreen/Panel/Status"));
    EXPECT_EQ(text("LeaderboardScreen/Panel/Status"), "");
    EXPECT_EQ(text("LeaderboardScreen/Panel/Rows"),
              "#1   bob   900\n#2   <b>carl</b>   700\n#3   anna   500   < you");
    EXPECT_EQ(text("LeaderboardScreen/Panel/PlayerRank"), "Your rank: #3   anna   500");

    // A new score shows after Refresh; the pad moves between the two buttons and stays in the view.
    ASSERT_TRUE(store.postScore("anna", "WorldLeaderBoard", 1000, 5));
    push("Horizontal", 1.0f);
    EXPECT_EQ(selected(), "LeaderboardScreen/Panel/Refresh");
    submit();
    ASSERT_TRUE(untilLoaded("LeaderboardScreen/Panel/Status"));
    // 1000 passes bob's 900, so anna moves from third to first.
    EXPECT_EQ(text("LeaderboardScreen/Panel/PlayerRank"), "Your rank: #1   anna   1000");
    // A better score still waiting for its replay's verdict is not ranked; the player is told it is coming.
    ASSERT_GT(store.addPendingScore("anna", "WorldLeaderBoard", 1500, "replay", 6), 0);
    // Refresh is still selected from the step before, so this asks the server again.
    submit();
    ASSERT_TRUE(untilLoaded("LeaderboardScreen/Panel/Status"));
    EXPECT_EQ(text("LeaderboardScreen/Panel/PlayerRank"), "Your rank: #1   anna   1000   (your 1500 is being verified)");
    // The waiting 1500 may appear in the player's own line but not in the ranked rows.
    EXPECT_EQ(text("LeaderboardScreen/Panel/Rows").find("1500"), std::string::npos);
    push("Vertical", 1.0f);
    // The menu's buttons are still loaded underneath, so a push upwards must not carry the
    // selection out to them.
    EXPECT_EQ(selected().rfind("LeaderboardScreen/", 0), 0u) << selected();
    push("Horizontal", -1.0f);
    ASSERT_EQ(selected(), "LeaderboardScreen/Panel/Back");
    submit();
    EXPECT_EQ(loaded(), std::vector<std::string>{"Menu"});
    // Closing gives the selection back to the button that opened the view, so the pad keeps its
    // place.
    EXPECT_EQ(selected(), "Canvas/MainButtons/LeaderBoard");
}

TEST_F(LeaderboardViews, TheAchievementsViewMarksWhatThePlayerUnlocked) {
    ASSERT_TRUE(reach("Canvas/MainButtons/Achivements")) << selected();
    submit();
    EXPECT_EQ(loaded(), (std::vector<std::string>{"Menu", "Achievements"}));
    ASSERT_TRUE(untilLoaded("AchievementsScreen/Panel/Status"));
    const std::string rows = text("AchievementsScreen/Panel/Rows");
    EXPECT_NE(rows.find("[x] Freebee"), std::string::npos) << rows;
    EXPECT_NE(rows.find("[  ] Dress Up"), std::string::npos) << rows;
    // SetUp unlocked only Freebee for anna, hence one of five.
    EXPECT_NE(rows.find("1 of 5 unlocked"), std::string::npos) << rows;
}

TEST_F(LeaderboardViews, AServerThatIsDownIsSaidInTheViewWhileFramesGoOn) {
    http->stop();
    // Stop, join, then reset: the thread is inside a call on this object, which must outlive it.
    // The null pointer left behind tells TearDown there is nothing more to stop.
    thread.join();
    http.reset();
    ASSERT_TRUE(e.scenes().loadScene("Leaderboard", LoadMode::Additive).ok());
    ASSERT_TRUE(untilLoaded("LeaderboardScreen/Panel/Status"));
    EXPECT_EQ(text("LeaderboardScreen/Panel/Status"), "Could not reach the leaderboard. Please try again later.");
    EXPECT_EQ(text("LeaderboardScreen/Panel/Rows"), "");
}

TEST_F(LeaderboardViews, OfflineOrWithoutALoginTheViewsSaySoAndAskNothing) {
    const std::string offline = "The leaderboard needs the online service. Sign in from the account screen.";
    const std::string noLogin = "Sign in from the account screen to see your records.";
    struct Case {
        const char* scene;
        const char* root;
        bool withClient;
        const char* user;
        // Refers to one of the two strings above, which live longer than the table.
        const std::string& status;
    };
    for (const Case& c : {Case{"Leaderboard", "LeaderboardScreen", false, "anna", offline},
                          Case{"Achievements", "AchievementsScreen", false, "anna", offline},
                          Case{"Achievements", "AchievementsScreen", true, "", noLogin}}) {
        // Without a client the offline text is expected even though a user is stored; with a
        // client and an empty user, the login text.
        services::LeaderboardClient::set(c.withClient ? client.get() : nullptr);
        services::PreferenceStore::instance().setString(services::keys::Username, c.user);
        ASSERT_TRUE(e.scenes().loadScene(c.scene, LoadMode::Additive).ok());
        // Two plain frames instead of untilLoaded: the message must be there without waiting for
        // any answer.
        e.frame(kFrame);
        e.frame(kFrame);
        EXPECT_EQ(text(std::string(c.root) + "/Panel/Status"), c.status) << c.scene;
        EXPECT_EQ(text(std::string(c.root) + "/Panel/Rows"), "") << c.scene;
        e.scenes().unloadSceneAsync(c.scene);
        // The unload is asked for first and has to be done after one more frame, so the next case
        // starts from the menu alone.
        e.frame(kFrame);
        EXPECT_EQ(loaded(), std::vector<std::string>{"Menu"}) << c.scene;
    }
}
