// The account screen from its buttons to its messages, with the account service as a double that answers
// when the test says, so every reply of the service meets the screen while frames go on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/TextUnits.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Device.h"
#include "tests/account/AccountScreen.h"

using accounttest::AccountScreenTest;

namespace {

// The tests drive the account screen through the fixture's buttons and fields, then compare the
// visible panel, the error text and the remembered name and password with what each reply should
// leave. A press that passes the screen's own checks puts a call into the service double and shows
// Loading. The screen stays there until the test answers and runs a frame, because the reply is
// taken up in a frame and not inside the answer. Most tests begin with start(), which leaves the
// log-in panel over a loaded menu. The session held by the screen and the login remembered on disk
// are checked apart, since they end under different conditions.
constexpr const char* kUnknown = "Error: Unknown Error. Please try again later.";

}  // namespace

TEST_F(AccountScreenTest, LoadsTheMenuAtOnceAndOffersTheLogInOverIt) {
    const engine::AsyncOperation op = e.scenes().loadScene(0);
    ASSERT_TRUE(op.ok());
    // Checked before any frame has run, so the panel has to be set while the scene loads and not
    // in a later update.
    EXPECT_EQ(panel(), "Loading") << "on load the loading panel shows";
    EXPECT_THAT(e.log().drain(), ::testing::Contains("processedTrue"));
    frames(1);
    EXPECT_EQ(menuLoads, 1);
    EXPECT_EQ(e.scenes().activeScene()->name(), "Menu") << "the menu replaces the account scene";
    EXPECT_EQ(e.scenes().getSceneByName("Account"), nullptr);
    // An ASSERT, because the next line reads through root. The load of the menu destroys the
    // objects of the account scene, so only those moved to the kept scene are still found.
    ASSERT_EQ(engine::GameObject::find("AccountScreen"), root) << "the screen's objects outlive the load";
    EXPECT_EQ(root->scene(), e.scenes().keptScene());
    frames(1);
    EXPECT_EQ(panel(), "Login") << "once the menu is up the account is offered over it";
    EXPECT_FALSE(shown(m->AccountButton));
    // The extra frames show that the menu is requested once. A screen that asked again in each
    // frame would raise menuLoads above 1.
    frames(5);
    EXPECT_EQ(menuLoads, 1);
}

TEST_F(AccountScreenTest, LogInRepliesEndOnTheirPanelWithTheirMessage) {
    struct Row {
        std::string reply;
        std::string panel;
        std::string message;
    };
    // Replies are compared exactly, so the lower-case "success" is as unknown as the empty text.
    // Both kinds of refusal return to the log-in panel, and only the message tells them apart.
    const Row rows[] = {
        {"Success", "LoggedIn", ""},
        {"UserError", "Login", "Error: Username not Found"},
        {"PassError", "Login", "Error: Password Incorrect"},
        {"Error", "Login", kUnknown},
        {"", "Login", kUnknown},
        {"success", "Login", kUnknown},
    };
    start();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.reply);
        // The first row ends logged in, so the second has to log out to reach the fields again.
        // The failing rows stay on the log-in panel and need no such step.
        if (panel() == "LoggedIn") logoutButton->click();
        // Taken after the possible log-out and before the log-in, so the difference below counts
        // only loads caused by this row's reply.
        const int loadsBefore = menuLoads;
        logIn("zed-player", "secret-9");
        EXPECT_EQ(panel(), "Loading");
        ASSERT_EQ(service.pending(), 1u);
        EXPECT_EQ(service.calls.back()->op, "login");
        EXPECT_EQ(service.calls.back()->name, "zed-player");
        EXPECT_EQ(service.calls.back()->password, "secret-9");
        service.answer(r.reply);
        // One frame is enough to take up a reply. The second gives the menu load that follows a
        // success time to finish before menuLoads is compared.
        frames(2);
        EXPECT_EQ(panel(), r.panel);
        EXPECT_EQ(m->Login_ErrorText->text, r.message);
        EXPECT_EQ(menuLoads, loadsBefore + (r.reply == "Success" ? 1 : 0)) << "a log-in hands over to the menu";
        if (r.reply == "Success") {
            EXPECT_EQ(m->Login_UsernameField->text(), "") << "reset after the log-in";
            EXPECT_EQ(storedName(), "zed-player");
            EXPECT_EQ(credentials.stored["PASSWORD"], "secret-9");
            EXPECT_TRUE(engine::GameObject::find("LoggedIn")) << "the menu finds the panel by name";
        }
    }
}

TEST_F(AccountScreenTest, RegisterRepliesEndOnTheirPanelWithTheirMessage) {
    struct Row {
        std::string reply;
        std::string panel;
        std::string message;
    };
    // Registration has a message of its own for UserError only. PassError, which has its own text
    // at log-in, falls to the unknown error here.
    const Row rows[] = {
        {"Success", "LoggedIn", ""},
        {"UserError", "Register", "Error: Username Already Taken"},
        {"PassError", "Register", kUnknown},
        {"Error", "Register", kUnknown},
        {"", "Register", kUnknown},
    };
    start();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.reply);
        if (panel() == "LoggedIn") logoutButton->click();
        // This has to follow the log-out above. After the Success row the panel goes from LoggedIn
        // to Login to Register, while the failing rows are already on Register and skip both
        // steps.
        if (panel() == "Login") toRegisterButton->click();
        ASSERT_EQ(panel(), "Register");
        registerAs("newcomer", "hunter22", "hunter22");
        EXPECT_EQ(panel(), "Loading");
        ASSERT_EQ(service.pending(), 1u);
        EXPECT_EQ(service.calls.back()->op, "register");
        EXPECT_EQ(service.calls.back()->data, "1") << "a new account starts with the data text 1";
        service.answer(r.reply);
        frames(2);
        EXPECT_EQ(panel(), r.panel);
        EXPECT_EQ(m->Register_ErrorText->text, r.message);
        if (r.reply == "Success") {
            EXPECT_EQ(storedName(), "newcomer");
        }
    }
}

TEST_F(AccountScreenTest, DataLoadShowsAnyReplyButErrorWhichForgetsTheLogin) {
    start();
    loggedInAs("keeper", "pass-word");
    // The reply to a get is the data itself, so an empty text and even the word Success are shown
    // as they stand. Only the exact text Error, sent after the loop, is tested as a failure.
    for (const std::string reply : {"1,0:1:0", "", "Success", "1"}) {
        SCOPED_TRACE(reply);
        loadButton->click();
        EXPECT_EQ(panel(), "Loading");
        ASSERT_EQ(service.calls.back()->op, "get");
        EXPECT_EQ(service.calls.back()->name, "keeper");
        service.answer(reply);
        frames(1);
        EXPECT_EQ(panel(), "LoggedIn");
        EXPECT_EQ(m->LoggedIn_DataOutputField->text(), reply);
        EXPECT_EQ(storedName(), "keeper");
    }
    loadButton->click();
    service.answer("Error");
    frames(1);
    EXPECT_EQ(panel(), "Login");
    EXPECT_EQ(m->Login_ErrorText->text, kUnknown);
    EXPECT_EQ(storedName(), "") << "a failed load forgets the remembered login";
    EXPECT_EQ(credentials.stored["PASSWORD"], "");
    // The name and password of the running session are held apart from the remembered ones, so
    // both pairs have to be checked. A failed load clears the two of them.
    EXPECT_EQ(m->username(), "");
    EXPECT_FALSE(m->holdsPassword());
    EXPECT_EQ(m->LoggedIn_DataOutputField->text(), "") << "reset";
}

TEST_F(AccountScreenTest, DataSaveFailureDropsTheSessionButKeepsTheRememberedLogin) {
    start();
    loggedInAs("keeper", "pass-word");
    m->LoggedIn_DataInputField->setText("1,1:0:1");
    saveButton->click();
    EXPECT_EQ(panel(), "Loading");
    ASSERT_EQ(service.calls.back()->op, "set");
    EXPECT_EQ(service.calls.back()->data, "1,1:0:1");
    service.answer("Success");
    frames(1);
    EXPECT_EQ(panel(), "LoggedIn");

    // A save is judged the other way round from a load: here the empty reply is a failure, though
    // a load takes it as valid data. Each of these replies ends the session.
    for (const std::string reply : {"Error", "UserError", ""}) {
        SCOPED_TRACE(reply);
        // The first round is still logged in after the successful save. Every later round starts
        // on the log-in panel, because the failure before it dropped the session, and without a
        // new log-in there would be nothing to save from.
        if (panel() != "LoggedIn") loggedInAs("keeper", "pass-word");
        saveButton->click();
        service.answer(reply);
        frames(1);
        EXPECT_EQ(panel(), "Login");
        EXPECT_EQ(m->Login_ErrorText->text, kUnknown);
        EXPECT_EQ(m->username(), "");
        EXPECT_FALSE(m->holdsPassword());
        EXPECT_EQ(storedName(), "keeper") << "only a failed load forgets the login";
        EXPECT_EQ(credentials.stored["PASSWORD"], "pass-word");
    }
}

TEST_F(AccountScreenTest, LogInChecksLengthsBeforeAsking) {
    struct Row {
        std::string name, password, message;
    };
    // The limits are 4 units for the name and 6 for the password. "abc" with "12345" breaks both
    // and gets the name's message, which fixes the order of the checks. "abcd" with "12345" passes
    // the first and fails the second with 5 of 6.
    const Row rows[] = {
        {"abc", "123456", "Error: Username Incorrect"},
        {"abc", "12345", "Error: Username Incorrect"},
        {"abcd", "12345", "Error: Password Incorrect"},
        {"", "", "Error: Username Incorrect"},
        {"ééé", "123456", "Error: Username Incorrect"},   // six bytes, three units
    };
    start();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name + "/" + r.password);
        // Several rows expect the same message, so the old one is removed first. Otherwise a press
        // that did nothing would still seem to match.
        m->Login_ErrorText->text.clear();
        logIn(r.name, r.password);
        EXPECT_EQ(m->Login_ErrorText->text, r.message);
        EXPECT_EQ(panel(), "Login");
        EXPECT_TRUE(service.calls.empty()) << "nothing is sent";
    }
    logIn("abcd", "123456");
    EXPECT_EQ(panel(), "Loading") << "exactly 4 and 6 pass";
    EXPECT_EQ(service.pending(), 1u);
}

TEST_F(AccountScreenTest, RegisterChecksNameThenPasswordThenRepetition) {
    struct Row {
        std::string name, password, confirm, message;
    };
    // Each row passes one check more than the row before. The first breaks all three rules and
    // reports the name, the second breaks two and reports the password, and the third has valid
    // lengths and fails only on the repetition.
    const Row rows[] = {
        {"abc", "12345", "x", "Error: Username too Short"},
        {"abcd", "12345", "x", "Error: Password too Short"},
        {"abcd", "123456", "123457", "Error: Password's don't Match"},
        {"abcd", "Secret", "secret", "Error: Password's don't Match"},   // exact comparison
    };
    start();
    toRegisterButton->click();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message);
        registerAs(r.name, r.password, r.confirm);
        EXPECT_EQ(m->Register_ErrorText->text, r.message);
        EXPECT_EQ(panel(), "Register");
        // The list stays empty through the whole loop, since no row gets as far as the service.
        // Only the valid entry after the loop adds a call.
        EXPECT_TRUE(service.calls.empty());
    }
    registerAs("abcd", "123456", "123456");
    EXPECT_EQ(panel(), "Loading");
    EXPECT_EQ(service.pending(), 1u);
}

TEST_F(AccountScreenTest, LengthsCountSixteenBitUnits) {
    struct Row {
        const char* text;
        std::size_t units;
    };
    // Lengths are counted as in UTF-16. A character of two or three UTF-8 bytes is one unit, while
    // one of four bytes needs a surrogate pair and counts as 2, so two of them reach 4.
    const Row rows[] = {
        {"", 0}, {"abcd", 4}, {"é", 1}, {"日本", 2}, {"\xF0\x9F\x98\x80", 2}, {"\xF0\x9F\x98\x80\xF0\x90\x8D\x88", 4},
        {"a\xFF", 2},   // a stray byte counts as one replacement character
    };
    for (const Row& r : rows) EXPECT_EQ(account::utf16Length(r.text), r.units) << r.text;

    start();
    logIn("\xF0\x9F\x98\x80\xF0\x90\x8D\x88", "123456");   // two characters outside the BMP: 4 units
    EXPECT_EQ(panel(), "Loading") << "a name of two astral characters passes the check of 4";
    // The refusal brings the log-in panel back, so that the next names can be entered. While the
    // call waits the screen would stay on Loading.
    service.answer("UserError");
    frames(1);
    logIn("ab", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80");   // name fails first
    EXPECT_EQ(m->Login_ErrorText->text, "Error: Username Incorrect");
    // Counted as characters this password would have 3 and be refused. Only the count in units, 3
    // times 2, reaches the limit of 6.
    logIn("abcd", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80");   // three astral characters: 6 units
    EXPECT_EQ(panel(), "Loading");
}

TEST_F(AccountScreenTest, FramesGoOnWhileAReplyIsPending) {
    start();
    logIn("patient", "waiting");
    const std::uint64_t before = e.time().frameCount();
    // The answer is given further down by this same thread, so a screen that blocked on the reply
    // would never come back from the first of these frames.
    frames(120);
    EXPECT_EQ(e.time().frameCount(), before + 120);
    EXPECT_EQ(panel(), "Loading") << "the loading panel hides the buttons while the call waits";
    EXPECT_FALSE(shown(loginButton ? &loginButton->gameObject() : nullptr));
    service.answer("PassError");
    frames(1);
    EXPECT_EQ(panel(), "Login");
    EXPECT_EQ(m->Login_ErrorText->text, "Error: Password Incorrect");
}

TEST_F(AccountScreenTest, AReplyThatIsNoTextCountsAsAnUnknownError) {
    start();
    logIn("patient", "waiting");
    // The call ends here without delivering any text. The screen still has to leave Loading, since
    // a player could press nothing there.
    service.breakPromise();
    frames(1);
    EXPECT_EQ(panel(), "Login");
    EXPECT_EQ(m->Login_ErrorText->text, kUnknown);
}

TEST_F(AccountScreenTest, RegisterThenGetDataGivesTheNewAccountsText) {
    accounttest::AccountTable table;
    // Set before start(), in place of the double. The table keeps accounts and replies by itself,
    // so the clicks below are followed by a frame and not by an answer from the test.
    account::AccountService::set(&table);
    start();
    toRegisterButton->click();
    registerAs("freshie", "fresh-pass", "fresh-pass");
    frames(1);
    ASSERT_EQ(panel(), "LoggedIn");
    loadButton->click();
    frames(1);
    EXPECT_EQ(panel(), "LoggedIn");
    // The text sent at registration comes back from the table, which shows that register and get
    // speak of the same account.
    EXPECT_EQ(m->LoggedIn_DataOutputField->text(), "1");

    logoutButton->click();
    logIn("freshie", "wrong-pass");
    frames(1);
    EXPECT_EQ(m->Login_ErrorText->text, "Error: Password Incorrect");
    logIn("freshie", "fresh-pass");
    frames(1);
    ASSERT_EQ(panel(), "LoggedIn");
    m->LoggedIn_DataInputField->setText("0,1:1:1,1");
    saveButton->click();
    // The save has to be finished before the load is pressed, because its reply brings back the
    // panel that holds the load button.
    frames(1);
    loadButton->click();
    frames(1);
    EXPECT_EQ(m->LoggedIn_DataOutputField->text(), "0,1:1:1,1");
}

TEST_F(AccountScreenTest, LoggingOutKeepsTheRememberedLogin) {
    start();
    loggedInAs("stayer", "remember-me");
    // Filled by hand, so that the empty field after the log-out proves a reset and not a field
    // that never held anything.
    m->LoggedIn_DataOutputField->setText("1,1");
    logoutButton->click();
    EXPECT_EQ(panel(), "Login");
    EXPECT_EQ(storedName(), "stayer");
    EXPECT_EQ(credentials.stored["PASSWORD"], "remember-me");
    EXPECT_EQ(m->username(), "");
    EXPECT_FALSE(m->holdsPassword());
    EXPECT_EQ(m->LoggedIn_DataOutputField->text(), "");
    // GameObject::find passes over inactive objects, so hiding the panel is enough to make it
    // vanish for code that looks it up by name.
    EXPECT_EQ(engine::GameObject::find("LoggedIn"), nullptr) << "the menu sends nothing while logged out";
}

TEST_F(AccountScreenTest, PanelSwitchesResetTheFields) {
    start();
    // Both the field and the message are filled first, so the switch has something to clear. The
    // way back is tested in the same manner with the password of the register panel.
    m->Login_UsernameField->setText("typed");
    m->Login_ErrorText->text = "Error: Username Incorrect";
    toRegisterButton->click();
    EXPECT_EQ(panel(), "Register");
    EXPECT_EQ(m->Login_UsernameField->text(), "");
    EXPECT_EQ(m->Login_ErrorText->text, "");
    m->Register_PasswordField->setText("half");
    backButton->click();
    EXPECT_EQ(panel(), "Login");
    EXPECT_EQ(m->Register_PasswordField->text(), "");
}

TEST_F(AccountScreenTest, SkipPlaysOfflineAndTheAccountButtonComesBack) {
    start();
    // start() has already loaded the menu, so the count is compared with this value and not with
    // zero.
    const int loads = menuLoads;
    skipButton->click();
    // The panels close within the click itself, before a frame has run. The menu load and the
    // account button are checked only after one.
    EXPECT_EQ(panel(), "(none)");
    frames(1);
    EXPECT_EQ(menuLoads, loads + 1) << "Skip loads the menu";
    EXPECT_TRUE(service.calls.empty());
    EXPECT_TRUE(shown(m->AccountButton)) << "with every panel closed the menu offers the account again";
    accountButton->click();
    EXPECT_EQ(panel(), "Login");
    frames(1);
    EXPECT_FALSE(shown(m->AccountButton));
}

TEST_F(AccountScreenTest, PanelsStepAsideForALevelOrAnOverlayAndComeBackWithTheMenu) {
    start();
    loggedInAs("player", "password");
    // A plain load replaces the menu, while the account screen stays in the kept scene with its
    // session. That is why the return to the menu shows LoggedIn again and asks for no new log-in.
    e.scenes().loadScene("Level1");
    frames(2);
    EXPECT_FALSE(shown(m->loggedInParent)) << "nothing of the account screen shows in play";
    EXPECT_EQ(engine::GameObject::find("LoggedIn"), nullptr);
    EXPECT_NE(engine::GameObject::find("AccountScreen"), nullptr) << "but it lives on";
    e.scenes().loadScene("Menu");
    frames(2);
    EXPECT_EQ(panel(), "LoggedIn");
    EXPECT_NE(engine::GameObject::find("DataInput"), nullptr);

    // An additive load leaves the menu in place under the new scene. A loaded menu is therefore
    // not reason enough to show the panels; they also have to give way to whatever lies over it.
    e.scenes().loadScene("Shop", engine::LoadMode::Additive);
    frames(2);
    EXPECT_EQ(panel(), "(none)") << "a screen on top of the menu has the screen to itself";
    EXPECT_FALSE(shown(m->AccountButton));
    e.scenes().unloadSceneAsync("Shop");
    frames(2);
    EXPECT_EQ(panel(), "LoggedIn");
}

TEST_F(AccountScreenTest, TheMenuSavesAndLoadsThroughTheNamedObjects) {
    start();
    loggedInAs("player", "password");
    // What the menu's save string does: fill "DataInput", press "SetDataButton".
    engine::GameObject::find("DataInput")->getComponent<engine::InputField>()->setText("1:0:1");
    engine::GameObject::find("SetDataButton")->getComponent<engine::Button>()->click();
    EXPECT_EQ(engine::GameObject::find("LoggedIn"), nullptr) << "hidden while the save waits";
    ASSERT_EQ(service.calls.back()->op, "set");
    EXPECT_EQ(service.calls.back()->data, "1:0:1");
    service.answer("Success");
    frames(1);
    // This can only follow the answered save. While the save waits the button's panel is hidden,
    // and find would return null to the call chained onto it.
    engine::GameObject::find("GetDataButton")->getComponent<engine::Button>()->click();
    EXPECT_EQ(engine::GameObject::find("DataOutput"), nullptr) << "not found while the load is pending";
    service.answer("1:0:1");
    frames(1);
    ASSERT_NE(engine::GameObject::find("DataOutput"), nullptr);
    EXPECT_EQ(engine::GameObject::find("DataOutput")->getComponent<engine::InputField>()->text(), "1:0:1");
}

TEST_F(AccountScreenTest, OnATelevisionTheCoveringPanelsKeepThePadInside) {
    engine::Device::get().setUiMode(engine::UiMode::Television);
    // Mode and test are set before start(), so that the screen comes up as on a television and
    // selects a field by itself.
    engine::Device::get().resetTelevisionTest();
    start();
    engine::EventSystem* events = engine::EventSystem::current();
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->currentSelected(), &m->Login_UsernameField->gameObject());
    // Puts the selection on the menu button behind the panel, as a stray move of the pad might.
    // The next frame has to bring it back to the name field.
    events->setSelected(&menuButton->gameObject());
    frames(1);
    EXPECT_EQ(events->currentSelected(), &m->Login_UsernameField->gameObject()) << "the menu under it is out of reach";
    skipButton->click();
    frames(2);
    events = engine::EventSystem::current();   // Skip loaded the menu in place of the scene that held it
    ASSERT_NE(events, nullptr);
    // The same attempt as above, now with no panel open, so this time the selection has to stay.
    events->setSelected(&menuButton->gameObject());
    frames(1);
    EXPECT_EQ(events->currentSelected(), &menuButton->gameObject()) << "with the panels closed the menu has the pad";
    // The device is shared by the whole test program, so normal mode is restored for the tests
    // that follow.
    engine::Device::get().setUiMode(engine::UiMode::Normal);
    engine::Device::get().resetTelevisionTest();
}
