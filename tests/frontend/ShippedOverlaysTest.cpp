// The shipped overlays (Shop, Help, Credits, RateThisGame) over the shipped menu, worked with a pad alone
// on a television device: each opens from its menu button, keeps the pad on itself while open, closes
// from its own buttons and hands the selection back to the menu.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/data/ObjectPath.h"
#include "engine/input/Device.h"
#include "engine/input/Input.h"
#include "engine/platform/LocalClock.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "frontend/_GLOBAL.h"
#include "frontend/helpScreen.h"
#include "level/GameContent.h"
#include "services/Deployment.h"
#include "services/GameState.h"
#include "services/PreferenceStore.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UrlRecorder.h"

using namespace engine;

namespace {

// Tests advance the game only by frames of this fixed length, so they run the same at whatever
// speed the machine works.
constexpr float kFrame = 1.0f / 60.0f;

using Recorder = testsupport::UrlRecorder;

// Everything a test learns about navigation comes from the path of the event system's selected
// object: push() moves the selection, submit() presses what holds it, and loaded() tells which
// scenes are open. A fatal failure in SetUp skips the test body, while TearDown still runs.
class ShippedOverlays : public ::testing::Test {
protected:
    void SetUp() override {
        home.asDataHome();
        // The recorder and the clock are put in place before the content is installed and the menu
        // loaded, so both already work against them.
        UrlOpener::set(&recorder);
        LocalClock::set(&clock);
        // The reward test counts from this instant: 23 hours on is 09:00 of the next day, with no
        // daylight saving step because the clock's zone is UTC.
        clock.setNowMs(*clock.fromIso("2026-03-01T10:00:00"));
        // This count is global and outlives a test, so a balance left by an earlier one would
        // spoil the exact 25 expected below.
        _GLOBAL::GAME_CREDITS = 0;
        e.log().setEcho(false);
        Device::get().setModelName("ATF set-top box");
        Device::get().resetTelevisionTest();
        std::string error;
        ASSERT_TRUE(installGameContent(e, error)) << error;
        services::GameState::setInt("GAME_CREDITS", 0);
        ASSERT_TRUE(e.scenes().loadScene("Menu").ok());
        // The menu's starts need a frame after the load; before it there may be no selection to
        // read.
        e.frame(kFrame);
    }
    void TearDown() override {
        Device::get().setModelName("PC");
        Device::get().setUiMode(UiMode::Normal);
        Device::get().resetTelevisionTest();
        // Both globals point at members of this fixture, so they must be cleared here, before
        // those members are destroyed.
        LocalClock::set(nullptr);
        UrlOpener::set(nullptr);
    }

    void submit() {
        // Press and release are both fed in before the frame, so the button is no longer held when
        // the second frame runs and one call counts as one press.
        Input::get().pressKey(Key::JoystickButton0);
        Input::get().releaseKey(Key::JoystickButton0);
        e.frame(kFrame);
        e.frame(kFrame);   // a scene asked for during the frame loads at its end; its starts run next frame
    }
    void push(const char* axis, float value) {
        Input::get().setAxis(axis, value, AxisSource::Pad);
        e.frame(kFrame);
        // The axis goes back to rest for a frame of its own, so two pushes in a row read as two
        // separate steps and not as one held direction.
        Input::get().setAxis(axis, 0.0f, AxisSource::Pad);
        e.frame(kFrame);
    }
    std::string selected() {
        // A missing event system and an empty selection both come back as "(none)", which no path
        // check in these tests can mistake for a control.
        GameObject* s = EventSystem::current() ? EventSystem::current()->currentSelected() : nullptr;
        return s ? s->path() : std::string("(none)");
    }
    /// Steps down until the named control of the menu holds the selection [at most 8 steps].
    bool down(const std::string& path) {
        // The selection is compared before each push, so nothing moves when the control is already
        // selected; after eight pushes the final comparison still decides.
        for (int i = 0; i < 8 && selected() != path; ++i) push("Vertical", -1.0f);
        return selected() == path;
    }
    std::vector<std::string> loaded() {
        std::vector<std::string> names;
        e.scenes().forEachScene([&](const Scene& s) {
            // The scene that holds persistent objects is left out, so a closed overlay leaves
            // exactly "Menu" in the list.
            if (s.name() != "DontDestroyOnLoad") names.push_back(s.name());
        });
        return names;
    }
    /// Pushes in every direction from the selection and checks it never leaves `prefix`.
    void staysWithin(const std::string& prefix) {
        // The pushes follow one another without going back to the start, so the selection may end
        // on another control; callers have to navigate again before they submit.
        const std::string start = selected();
        // The first entry spells out the pair type, from which the plain brace lists after it take
        // theirs.
        for (auto [axis, v] : {std::pair{"Horizontal", -1.0f}, {"Horizontal", 1.0f}, {"Vertical", 1.0f}, {"Vertical", -1.0f}}) {
            push(axis, v);
            // rfind with position 0 matches only at the very beginning. The slash that callers put
            // at the end of the prefix keeps out a root whose name merely starts the same way.
            EXPECT_EQ(selected().rfind(prefix, 0), 0u) << axis << " " << v << " from " << start << ": " << selected();
        }
    }

    testsupport::TempFolder home{"overlays-shipped"};
    Recorder recorder;
    SettableClock clock{0.0, "en_US", "UTC"};
    // Declared last and so destroyed first: the engine is gone before the clock, the recorder and
    // the temporary folder it ran with.
    Engine e;
};

TEST_F(ShippedOverlays, ShopOpensAndClosesWithThePad) {
    EXPECT_EQ(selected(), "Canvas/MainButtons/Play");
    ASSERT_TRUE(down("Canvas/MainButtons/Shop"));
    submit();
    EXPECT_EQ(loaded(), (std::vector<std::string>{"Menu", "Shop"}));
    EXPECT_EQ(selected(), "ShopScreen/Panel/ShopReward/Collect");
    staysWithin("ShopScreen/");
    ASSERT_TRUE(down("ShopScreen/Panel/Back"));
    submit();
    EXPECT_EQ(loaded(), std::vector<std::string>{"Menu"});
    // The selection comes back to Play and not to the Shop button that opened the overlay; after
    // Help it comes back to Shop.
    EXPECT_EQ(selected(), "Canvas/MainButtons/Play");
}

TEST_F(ShippedOverlays, ShopCollectsTheFreeRewardADayOn) {
    ASSERT_TRUE(down("Canvas/MainButtons/Shop"));
    submit();
    // The clock moves while the shop is open, and one frame lets the title catch up. At 23 hours
    // the reward is already due, so a full 24 are not required.
    clock.advance(23 * 3600.0);
    e.frame(kFrame);
    GameObject* title = resolvePath("ShopScreen/Panel/ShopReward/Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getComponent<Text>()->text, "COLLECT");
    submit();   // Collect holds the selection
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 25);
    EXPECT_EQ(selected(), "ShopScreen/Panel/ShopReward/Collect");
    // The selection is still on Collect, so this press reaches the same button again; an unchanged
    // 25 shows the reward is paid once.
    submit();
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 25);
}

TEST_F(ShippedOverlays, HelpPagesTurnAndCloseWithThePad) {
    ASSERT_TRUE(down("Canvas/MainButtons/Help"));
    submit();
    EXPECT_EQ(selected(), "HelpScreen/Panel/Next");
    helpScreen* help = GameObject::find("HelpScreen")->getComponent<helpScreen>();
    ASSERT_EQ(help->Pages.size(), 4u);
    // Four pages counted from 0, starting at page 0: Next gives 1, 2, 3 and then wraps to 0.
    for (int expected : {1, 2, 3, 0}) {
        submit();
        EXPECT_EQ(help->current, expected);
    }
    push("Horizontal", -1.0f);
    push("Horizontal", -1.0f);
    EXPECT_EQ(selected(), "HelpScreen/Panel/Previous");
    submit();
    // Previous wraps the other way, from page 0 to the last page, 3.
    EXPECT_EQ(help->current, 3);
    staysWithin("HelpScreen/");
    // The direction checks may have left any button selected. Two pushes left reach Previous at
    // the end of the row, and one push right from there lands on Back.
    push("Horizontal", -1.0f);
    push("Horizontal", -1.0f);
    push("Horizontal", 1.0f);
    EXPECT_EQ(selected(), "HelpScreen/Panel/Back");
    submit();
    EXPECT_EQ(loaded(), std::vector<std::string>{"Menu"});
    EXPECT_EQ(selected(), "Canvas/MainButtons/Shop");
}

TEST_F(ShippedOverlays, CreditsAndRatingCloseBackToTheSettingsPanel) {
    ASSERT_TRUE(down("Canvas/MainButtons/Settings"));
    submit();
    ASSERT_TRUE(down("Canvas/SettingButtons/Credits"));
    submit();
    EXPECT_EQ(loaded(), (std::vector<std::string>{"Menu", "Credits"}));
    EXPECT_EQ(selected(), "CreditsScreen/Panel/Back");
    staysWithin("CreditsScreen/");
    submit();
    EXPECT_EQ(selected(), "Canvas/SettingButtons/Return");

    push("Vertical", 1.0f);
    ASSERT_EQ(selected(), "Canvas/SettingButtons/Rate");
    submit();
    EXPECT_EQ(loaded(), (std::vector<std::string>{"Menu", "RateThisGame"}));
    EXPECT_EQ(selected(), "RateScreen/Panel/Rate");
    push("Horizontal", 1.0f);
    EXPECT_EQ(selected(), "RateScreen/Panel/Later");
    submit();
    EXPECT_EQ(selected(), "Canvas/SettingButtons/Return");
    // Checked before the prompt is answered with Rate, so an address opened by Later could not
    // hide behind the one expected further down.
    EXPECT_TRUE(recorder.opened.empty());

    push("Vertical", 1.0f);
    ASSERT_EQ(selected(), "Canvas/SettingButtons/Rate");
    submit();
    submit();   // "Rate Horde": the store page, and the prompt stops
    EXPECT_EQ(recorder.opened, std::vector<std::string>{services::Deployment::get().storeUrl});
    EXPECT_EQ(services::PreferenceStore::instance().getInt("hasRated"), 1);
    EXPECT_EQ(loaded(), std::vector<std::string>{"Menu"});
    EXPECT_EQ(selected(), "Canvas/SettingButtons/Return");
}

}  // namespace

namespace {

class ShippedOverlaysOnTouch : public ShippedOverlays {
protected:
    void SetUp() override {
        // The base set-up loads the menu as a television, with a button selected. The device
        // changes only afterwards, so the overlays loaded by the test are the first to meet a
        // touch device.
        ShippedOverlays::SetUp();
        Device::get().setModelName("PC");
        Device::get().setUiMode(UiMode::Normal);
        Device::get().resetTelevisionTest();
    }
};

TEST_F(ShippedOverlaysOnTouch, EveryOverlayTakesItsButtonsOutOfPadNavigationAndClosesWithNothingSelected) {
    struct Case {
        const char* scene;
        const char* root;
        const char* close;   ///< The button a finger taps to close it.
    };
    for (const Case& c : {Case{"Shop", "ShopScreen", "Panel/Back"}, Case{"Help", "HelpScreen", "Panel/Back"},
                          Case{"Credits", "CreditsScreen", "Panel/Back"}, Case{"RateThisGame", "RateScreen", "Panel/Later"},
                          Case{"Leaderboard", "LeaderboardScreen", "Panel/Back"},
                          Case{"Achievements", "AchievementsScreen", "Panel/Back"}}) {
        ASSERT_TRUE(e.scenes().loadScene(c.scene, LoadMode::Additive).ok());
        e.frame(kFrame);
        e.frame(kFrame);
        EXPECT_EQ(selected(), "(none)") << c.scene;
        EXPECT_EQ(EventSystem::current()->firstSelected, nullptr) << c.scene;
        std::vector<GameObject*> stack{GameObject::find(c.root)};
        int buttons = 0;
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            // Children are stacked before the object itself is examined, so a button nested under
            // another button is still reached.
            for (std::size_t i = 0; i < o->transform().childCount(); ++i) stack.push_back(&o->transform().child(i)->gameObject());
            if (auto* b = o->getComponent<Button>()) {
                ++buttons;
                EXPECT_EQ(b->navigation, Selectable::Navigation::None) << o->path();
            }
        }
        // With no buttons found, the navigation checks above would pass without testing a thing.
        EXPECT_GE(buttons, 2) << c.scene;
        // Nothing is selected, so a pad press would have no target; the click goes straight to the
        // button, as a tap would.
        resolvePath(std::string(c.root) + "/" + c.close)->getComponent<Button>()->click();
        e.frame(kFrame);
        // This is also the starting point of the next case, which loads its overlay over the menu
        // alone.
        EXPECT_EQ(loaded(), std::vector<std::string>{"Menu"}) << c.scene;
        EXPECT_EQ(selected(), "(none)") << c.scene;
    }
}

}  // namespace
