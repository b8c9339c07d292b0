// The shipped account screen against a real horde-server on loopback, through the network client: each
// reply of the service from the screen's button to its message, the data text of a new account, and a
// purchase sent as the save string and restored in a second run of the game.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "account/AccountScreenManager.h"
#include "account/OnlineServices.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "frontend/GameController.h"
#include "frontend/_GLOBAL.h"
#include "level/GameContent.h"
#include "server/HordeServer.h"
#include "server/SqliteStore.h"
#include "services/PreferenceKeys.h"
#include "services/PreferenceStore.h"
#include "tests/support/TempFolder.h"

using namespace std::chrono_literals;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Server {
public:
    explicit Server(const std::filesystem::path& file) : store_(file) {
        port_ = http_.bind("127.0.0.1", 0);
        thread_ = std::thread([this] { http_.run(); });
    }
    ~Server() {
        http_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    server::SqliteStore& store() { return store_; }

private:
    server::SqliteStore store_;
    server::AccountService accounts_{store_, server::PasswordHasher(server::PasswordHasher::minimum()), {"game", "pass"}};
    server::HordeServer http_{store_, accounts_};
    std::thread thread_;
    int port_ = -1;
};

/// One run of the game: a fresh engine started on the first scene, the account screen over the menu.
class Game {
public:
    explicit Game(int port) {
        services::AccountClient::Settings s;
        s.serviceUrl = "http://127.0.0.1:" + std::to_string(port);
        s.databaseIdPass = "game-pass";
        s.connectTimeout = 500ms;
        s.requestTimeout = 3000ms;
        service_ = account::makeNetworkAccountService(s);
        account::AccountService::set(service_.get());
        e.log().setEcho(false);
        std::string error;
        EXPECT_TRUE(installGameContent(e, error)) << error;
        EXPECT_TRUE(e.scenes().loadScene(0).ok());
        frames(2);
        m = engine::GameObject::find("AccountScreen")->getComponent<AccountScreenManager>();
    }
    ~Game() { account::AccountService::set(nullptr); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kFrame);
    }
    /// Frames, as the game runs them, until the loading panel has gone (the reply arrived and was shown).
    bool settle() {
        for (int i = 0; i < 2000; ++i) {
            frames(1);
            if (!m->loadingParent->activeSelf()) return true;
            std::this_thread::sleep_for(2ms);   // the reply comes from the client's thread
        }
        return false;
    }
    void click(const char* name) { engine::GameObject::find(name)->getComponent<engine::Button>()->click(); }
    std::string login(const std::string& name, const std::string& password) {
        m->Login_UsernameField->setText(name);
        m->Login_PasswordField->setText(password);
        m->Login_LoginButtonPressed();
        EXPECT_TRUE(settle());
        return m->Login_ErrorText->text;
    }
    std::string registerAs(const std::string& name, const std::string& password) {
        m->Login_RegisterButtonPressed();
        m->Register_UsernameField->setText(name);
        m->Register_PasswordField->setText(password);
        m->Register_ConfirmPasswordField->setText(password);
        m->Register_RegisterButtonPressed();
        EXPECT_TRUE(settle());
        return m->Register_ErrorText->text;
    }
    GameController& menu() { return *engine::GameObject::find("GameController")->getComponent<GameController>(); }

    engine::Engine e;
    AccountScreenManager* m = nullptr;

private:
    std::unique_ptr<account::AccountService> service_;
};

struct OnlineAccount : ::testing::Test {
    testsupport::TempFolder home{"online-account"};
    void SetUp() override { home.asDataHome(); }
};

}  // namespace

TEST_F(OnlineAccount, EveryReplyOfTheServiceReachesTheScreensMessage) {
    Server server(home / "server.sqlite3");
    Game game(server.port());
    EXPECT_EQ(game.registerAs("zedplayer", "secret-9"), "");
    EXPECT_TRUE(game.m->loggedInParent->activeSelf()) << "registered and logged in";
    EXPECT_EQ(services::PreferenceStore::instance().getString(services::keys::Username), "zedplayer");
    // A new account's data text is what registration sent.
    game.m->LoggedIn_LoadDataButtonPressed();
    ASSERT_TRUE(game.settle());
    EXPECT_EQ(game.m->LoggedIn_DataOutputField->text(), "1");

    game.m->LoggedIn_LogoutButtonPressed();
    EXPECT_EQ(game.registerAs("zedplayer", "another1"), "Error: Username Already Taken");
    game.m->Register_BackButtonPressed();
    EXPECT_EQ(game.login("nobody-here", "secret-9"), "Error: Username not Found");
    EXPECT_EQ(game.login("zedplayer", "wrong-pass"), "Error: Password Incorrect");
    EXPECT_EQ(game.login("zedplayer", "secret-9"), "");
    EXPECT_TRUE(game.m->loggedInParent->activeSelf());
}

TEST_F(OnlineAccount, AServerThatIsDownIsAnUnknownErrorWhileFramesGoOn) {
    int port = 0;
    {
        Server gone(home / "gone.sqlite3");
        port = gone.port();
    }
    Game game(port);
    game.m->Login_UsernameField->setText("zedplayer");
    game.m->Login_PasswordField->setText("secret-9");
    game.m->Login_LoginButtonPressed();   // the routine waits for the refusal frame by frame
    ASSERT_TRUE(game.settle());
    EXPECT_EQ(game.m->Login_ErrorText->text, "Error: Unknown Error. Please try again later.");
    EXPECT_TRUE(game.m->loginParent->activeSelf());
}

TEST_F(OnlineAccount, APurchaseIsSavedToTheAccountAndRestoredInASecondRun) {
    Server server(home / "server.sqlite3");
    {
        Game first(server.port());
        ASSERT_EQ(first.registerAs("zedplayer", "secret-9"), "");
        services::PreferenceStore::instance().setInt(services::keys::GameCredits, 1000);
        _GLOBAL::LOAD_GAME_CREDITS();
        GameController& menu = first.menu();
        menu.CharacterMenuSelect();
        menu.NextCostume();
        menu.SelectCostume();   // buys costume 1 and sends the save string
        ASSERT_TRUE(first.settle());
        const auto saved = server.store().findAccount("zedplayer");
        ASSERT_TRUE(saved);
        EXPECT_NE(saved->data.find(':'), std::string::npos) << saved->data;
    }
    // Another machine: a fresh store, the same account.
    home.asDataHome("second.sqlite3");
    ASSERT_FALSE(services::PreferenceStore::instance().hasKey("Costume1"));
    Game second(server.port());
    ASSERT_EQ(second.login("zedplayer", "secret-9"), "");
    second.menu().Restore();
    ASSERT_TRUE(second.settle());
    for (int i = 0; i < 120 && !services::PreferenceStore::instance().hasKey("Costume1"); ++i) second.frames(1);
    EXPECT_TRUE(services::PreferenceStore::instance().hasKey("Costume1")) << "restored from the account";
}
