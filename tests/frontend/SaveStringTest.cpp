// The unlock save string: written from the store, read back loosely, sent and applied through the
// account screen's objects found by name.
#include <gmock/gmock.h>

#include "engine/data/Probe.h"
#include "engine/ui/InputField.h"
#include "frontend/GameController.h"
#include "tests/frontend/MenuScene.h"

using menu_test::MenuScene;
using services::GameState;

namespace {

class SaveString : public MenuScene {
protected:
    /// The account screen's objects as the menu finds them: the logged-in panel with its input fields and
    /// buttons, each button's click counted by a probe. Made in a scene loaded on top of the menu.
    void accountScreen(bool loggedIn = true) {
        engine::Scene* s = e.scenes().activeScene();
        loggedInPanel = s->createObject("LoggedIn");
        dataInput = &s->createObject("DataInput", &loggedInPanel->transform())->addComponent<engine::InputField>();
        dataOutput = &s->createObject("DataOutput", &loggedInPanel->transform())->addComponent<engine::InputField>();
        engine::GameObject* counter = s->createObject("Counter");
        probe = &counter->addComponent<engine::Probe>();
        for (const char* name : {"SetDataButton", "GetDataButton"}) {
            auto& b = s->createObject(name, &loggedInPanel->transform())->addComponent<engine::Button>();
            b.onClick.bindings.push_back({counter, "Probe", "Add", engine::Value(name[0] == 'S' ? 1 : 100)});
        }
        loggedInPanel->setActive(loggedIn);
    }

    engine::GameObject* loggedInPanel = nullptr;
    engine::InputField* dataInput = nullptr;
    engine::InputField* dataOutput = nullptr;
    engine::Probe* probe = nullptr;
};

TEST_F(SaveString, TheSeventeenCharacterExampleComesFromTheStore) {
    for (const char* key : {"Hair0", "Hair2", "Costume1", "Level0", "Level1"}) GameState::setInt(key, 0);
    const std::string text = GameController::saveString(3, 2, 4);
    EXPECT_EQ(text, "1,0,1:0,1:1,1,0,0");
    EXPECT_EQ(text.size(), 17u);
}

TEST_F(SaveString, EmptyListsGiveTwoColons) { EXPECT_EQ(GameController::saveString(0, 0, 0), "::"); }

struct ReadCase {
    const char* text;
    bool read;
    std::vector<int> hairs, costumes, levels;
};

TEST_F(SaveString, ReadingIsLoose) {
    const ReadCase cases[] = {
        {"1,0,1:0,1:1,1,0,0", true, {0, 2}, {1}, {0, 1}},
        {"1,1,:0:1", true, {0, 1}, {}, {0}},                        // trailing comma: the empty entry is skipped
        {"1", false, {}, {}, {}},                                     // a new account's data
        {"1,1:1", false, {}, {}, {}},                                 // two sections
        {"0,0,0,0,0,0,0,0,0,1::", true, {9}, {}, {}},                // past any list
        {"1:1:1:1:1", true, {0}, {0}, {0}},                           // pieces after the third are ignored
        {" 1,1 ,yes,01,1:x:", true, {4}, {}, {}},                     // only exactly "1" counts
        {"::", true, {}, {}, {}},
    };
    for (const ReadCase& c : cases) {
        std::vector<int> h, co, l;
        EXPECT_EQ(GameController::readSaveString(c.text, h, co, l), c.read) << c.text;
        EXPECT_EQ(h, c.hairs) << c.text;
        EXPECT_EQ(co, c.costumes) << c.text;
        EXPECT_EQ(l, c.levels) << c.text;
    }
}

TEST_F(SaveString, NothingIsSentOrAskedWhileLoggedOut) {
    accountScreen(false);
    menu->StringCreate();
    menu->Restore();
    EXPECT_EQ(probe->count, 0);
    EXPECT_FALSE(menu->isInvoking());
}

TEST_F(SaveString, APurchaseWhileLoggedInSendsTheWholeState) {
    accountScreen();
    GameState::setInt("Level3", 0);   // bought while logged out: goes along with the next send
    _GLOBAL::UPDATE_GAME_CREDITS(50);
    menu->NextCostume();
    menu->SelectCostume();
    EXPECT_EQ(dataInput->text(), "0,0,0,0:0,1,0,0:0,0,0,1,0,0,0,0");
    EXPECT_EQ(probe->count, 1) << "the save button was pressed once";
}

class Restoring : public SaveString {
protected:
    void SetUp() override {
        SaveString::SetUp();
        accountScreen();
        menu->Restore();
        ASSERT_EQ(probe->count, 100) << "the load button was pressed";
    }
    void seconds(float s) {
        for (int i = 0; i < static_cast<int>(std::lround(s * 60.0f)); ++i) frame();
    }
};

TEST_F(Restoring, AppliesTheReplyAndEndsTheRepeat) {
    dataOutput->setText("1,1,:0:0,1");
    logLines();
    seconds(1.05f);
    const auto lines = logLines();
    EXPECT_THAT(lines, ::testing::IsSupersetOf({"Data Loaded", "Unlocks Hair Style 0", "Unlocks Hair Style 1", "Unlocks Level 1"}));
    EXPECT_TRUE(GameState::hasKey("Hair0"));
    EXPECT_TRUE(GameState::hasKey("Hair1"));
    EXPECT_TRUE(GameState::hasKey("Level1"));
    EXPECT_FALSE(GameState::hasKey("Costume0"));
    EXPECT_FALSE(menu->isInvoking());
    EXPECT_EQ(menu->HairsCost[1], 30) << "the lists in memory wait for the next menu start";
}

TEST_F(Restoring, WaitsWhileTheReplyIsPendingEmptyOrShort) {
    loggedInPanel->setActive(false);   // the load is under way: the panel is hidden
    seconds(2.05f);
    EXPECT_TRUE(menu->isInvoking());
    loggedInPanel->setActive(true);
    for (const char* reply : {"", "1", "1:1"}) {
        dataOutput->setText(reply);
        seconds(1.0f);
        EXPECT_TRUE(menu->isInvoking()) << '"' << reply << '"';
    }
    EXPECT_FALSE(GameState::hasKey("Hair0"));
    dataOutput->setText("0,0,0,0,0,0,0,0,0,0,0,0,1::");
    seconds(1.0f);
    EXPECT_FALSE(menu->isInvoking());
    EXPECT_TRUE(GameState::hasKey("Hair12")) << "stored though past the list";
}

TEST_F(Restoring, OnlyAddsUnlocks) {
    GameState::setInt("Costume3", 0);
    dataOutput->setText("0:0,0,0,0:0");
    seconds(1.05f);
    EXPECT_FALSE(menu->isInvoking());
    EXPECT_TRUE(GameState::hasKey("Costume3"));
}

}  // namespace
