// The menu side of GameController: start, panels, carousel, sound, side screens, rating prompt.
#include <gmock/gmock.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "frontend/GameController.h"
#include "services/Deployment.h"
#include "tests/frontend/MenuScene.h"

using menu_test::MenuScene;

namespace {

// Runs GameController inside a loaded menu scene and checks the panels, selection, carousel angle,
// sound, log lines and loaded scenes that result. Fixtures that need another starting state set
// members of MenuScene in their constructors, which googletest runs before SetUp. The tests then
// call the menu's methods directly, or by name through press(), and let time pass with frame() or
// with settle(), which runs frames until the carousel stands still and returns how many it took.
class MenuStart : public MenuScene {};

TEST_F(MenuStart, SelectsTheMainDefaultShowsTheBalanceAndSetsTheCarouselStep) {
    EXPECT_EQ(events().currentSelected(), menu->MainButtonDefault);
    // The default menu has eight levels, 0 to 7, so a step is 360 / 8 = 45 degrees.
    EXPECT_EQ(menu->RotateAmmount, 45.0f);
    EXPECT_EQ(menu->CreditAmmount->text, "0");
    EXPECT_EQ(menu->AudioButton->sprite, &muteIcon) << "full volume shows the sound-on icon";
    _GLOBAL::UPDATE_GAME_CREDITS(12);
    frame();
    EXPECT_EQ(menu->CreditAmmount->text, "12") << "the balance text follows the wallet every frame";
}

class SevenLevels : public MenuScene {
protected:
    SevenLevels() { maxLevel = 7; }
};

// 360 / 7 is about 51.43 and is cut to 51. Six steps reach 306 degrees, which leaves a gap of 54
// between the last level and the first.
TEST_F(SevenLevels, StandFiftyOneDegreesApartByIntegerDivision) {
    EXPECT_EQ(menu->RotateAmmount, 51.0f);
    menu->LevelCost.assign(8, 0);
    for (int level = 1; level < 7; ++level) {
        menu->NextLevel();
        settle();
        EXPECT_NEAR(carouselYaw(), 51.0f * static_cast<float>(level), 1e-3f);
    }
}

// One row of the prompt table: the wallet and the stored rating flag going in, and whether the
// prompt is expected.
struct RatingCase {
    int balance;
    int hasRated;   // < 0: key missing
    bool prompt;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// RatingCase; without it a failing row would be printed as raw bytes.
void PrintTo(const RatingCase& c, std::ostream* os) {
    *os << "balance " << c.balance << ", hasRated " << c.hasRated;
}

class RatingPrompt : public MenuScene, public ::testing::WithParamInterface<RatingCase> {
protected:
    RatingPrompt() {
        storedCredits = GetParam().balance;
        beforeLoad = [] {
            // A negative value writes nothing, which keeps a missing key distinct from a stored 0.
            if (GetParam().hasRated >= 0) services::PreferenceStore::instance().setInt("hasRated", GetParam().hasRated);
        };
    }
};

TEST_P(RatingPrompt, OpensOnlyAboveTwoHundredFiftyWhileNotRated) {
    frame();   // the load asked on start happens at the end of the start frame
    EXPECT_EQ(loaded("RateThisGame"), GetParam().prompt);
    EXPECT_TRUE(loaded("Menu")) << "the prompt comes on top of the menu";
}

// The rows at 250 and 251 pin the limit as strictly above 250. At 251 a missing key and a stored 0
// both prompt, and a stored 1 does not.
INSTANTIATE_TEST_SUITE_P(Balances, RatingPrompt,
                         ::testing::Values(RatingCase{250, -1, false}, RatingCase{251, -1, true}, RatingCase{251, 0, true},
                                           RatingCase{251, 1, false}, RatingCase{0, -1, false}));

class Panels : public MenuScene {};

TEST_F(Panels, EachOperationSwapsItsPanelsAndSelectsTheDefault) {
    // Members are named by pointer so that one loop can check every operation against the same
    // menu.
    struct Step {
        const char* op;
        engine::Ref<engine::GameObject> GameController::*shown;
        engine::Ref<engine::GameObject> GameController::*selected;
    };
    // The order is a walk through the menu, from the main panel into each submenu and back. Each
    // step starts from the panel the one before it left open, so rows cannot be shuffled freely.
    const std::vector<Step> steps = {
        {"SettingsMenuSelect", &GameController::SettingButtons, &GameController::SettingButtonDefault},
        {"SettingsMenuReturn", &GameController::MainButtons, &GameController::MainButtonDefault},
        {"PlayMenuSelect", &GameController::PlayMenuButtons, &GameController::PlayMenuButtonDefault},
        {"CharacterMenuSelect", &GameController::CharacterButtons, &GameController::CharacterButtonDefault},
        {"CharacterMenuReturn", &GameController::PlayMenuButtons, &GameController::PlayMenuButtonDefault},
        {"LevelMenuSelect", &GameController::LevelButtons, &GameController::LevelButtonDefault},
        {"LevelMenuReturn", &GameController::PlayMenuButtons, &GameController::PlayMenuButtonDefault},
        {"PlayMenuReturn", &GameController::MainButtons, &GameController::MainButtonDefault},
    };
    const std::vector<engine::Ref<engine::GameObject> GameController::*> all = {
        &GameController::MainButtons, &GameController::SettingButtons, &GameController::PlayMenuButtons,
        &GameController::CharacterButtons, &GameController::LevelButtons};
    for (const Step& step : steps) {
        press(step.op);
        for (auto p : all) {
            // All five panels are compared, so a panel left open by an earlier step fails as well
            // as one that did not open.
            EXPECT_EQ((menu->*p)->activeSelf(), p == step.shown) << (menu->*p)->name();
        }
        EXPECT_EQ(events().currentSelected(), menu->*step.selected);
    }
}

TEST_F(Panels, ShowOperationsOnlyShow) {
    // Leaves a known selection behind, so that a change made by the show operations below would be
    // noticed.
    menu->PlayMenuSelect();
    menu->CharacterButtonsShow();
    menu->LevelButtonsShow();
    menu->MenuButtonsShow();
    for (engine::GameObject* p : {menu->PlayMenuButtons.get(), menu->CharacterButtons.get(), menu->LevelButtons.get(), menu->MainButtons.get()}) {
        EXPECT_TRUE(p->activeSelf()) << p->name();
    }
    EXPECT_EQ(events().currentSelected(), menu->PlayMenuButtonDefault) << "no selection change";
}

TEST_F(Panels, TheCharacterPanelOpensWithNothingToBuy) {
    menu->NextCostume();   // a locked costume shows its price and its buy button
    // Makes sure there is something to clear; otherwise the checks after opening the panel could
    // pass without it doing anything.
    ASSERT_TRUE(menu->CostumeButton->interactable);
    menu->CharacterMenuSelect();
    EXPECT_EQ(menu->CurrentCostumeCost->text, "");
    EXPECT_EQ(menu->CurrentHairCost->text, "");
    EXPECT_FALSE(menu->CostumeButton->interactable);
    EXPECT_FALSE(menu->HairButton->interactable);
}

TEST_F(Panels, TheLevelPanelShowsThePriceBoxOnlyOnALockedLevel) {
    menu->LevelMenuSelect();
    EXPECT_FALSE(priceBox->activeSelf()) << "level 0 is free";
    menu->LevelMenuReturn();
    // Setting the level directly does not refresh the panel, so it is opened again to work out the
    // price box.
    menu->CurrentLevel = 3;
    menu->LevelMenuSelect();
    EXPECT_TRUE(priceBox->activeSelf());
}

class Carousel : public MenuScene {};

TEST_F(Carousel, SettlesOnTheStartLevelAndStandsTheModel) {
    settle();
    EXPECT_FALSE(menu->rotating);
    EXPECT_NEAR(carouselYaw(), 0.0f, 1e-3f);
    EXPECT_NEAR(character->transform().eulerAngles().y, 125.0f, 1e-3f);
    EXPECT_FALSE(character->getComponent<engine::Animator>()->getBool("run"));
}

TEST_F(Carousel, TurnsToTheNextLevelWithTheModelRunning) {
    settle();
    menu->NextLevel();
    frame();
    EXPECT_TRUE(character->getComponent<engine::Animator>()->getBool("run"));
    // At 1/60 s a frame turns a third of a degree, so the 1-degree window is worth three frames,
    // and 129 to 135 frames are accepted.
    const int frames = settle();
    // The tolerance is far smaller than the window, so the carousel has to be put exactly on its
    // target when it stops.
    EXPECT_NEAR(carouselYaw(), 45.0f, 1e-3f);
    // 45 degrees at 20 a second is 2.25 s; the last frame lands inside the 1-degree window.
    EXPECT_NEAR(frames, 135 - 3, 3);
    EXPECT_FALSE(character->getComponent<engine::Animator>()->getBool("run"));
}

TEST_F(Carousel, StopsWithinItsWindowAfterWrappingPast360) {
    settle();
    // Level 7 costs nothing here, so it is not a locked level when the panel closes on it.
    menu->LevelCost[7] = 0;
    menu->LevelMenuSelect();
    menu->CurrentLevel = 7;
    menu->LevelMenuReturn();   // the level commit puts the carousel on its target at once
    ASSERT_NEAR(carouselYaw(), 315.0f, 1e-3f);
    menu->NextLevel();   // 7 -> 0: up past 360
    ASSERT_EQ(menu->CurrentLevel, 0);
    float lastSeen = carouselYaw();
    bool wrapped = false;
    while (menu->rotating) {
        frame();
        // The turn is upward, so a yaw lower than in the frame before can only mean that it passed
        // 360.
        wrapped = wrapped || carouselYaw() < lastSeen;
        lastSeen = carouselYaw();
    }
    EXPECT_TRUE(wrapped) << "the reported angle went from near 360 to small values";
    EXPECT_NEAR(carouselYaw(), 0.0f, 1e-3f);
}

TEST_F(Carousel, ALongFrameCanStepOverTheWindowAndTheTurnGoesOn) {
    settle();
    menu->NextLevel();   // target 45, from 0
    // A 0.15 s frame turns 3 degrees: from 1.5 short it jumps to 1.5 past, outside the window both times.
    carousel->transform().setEulerAngles({0.0f, 43.5f, 0.0f});
    frame(0.15f);
    EXPECT_TRUE(menu->rotating) << "1.5 degrees away, measured before the turn";
    frame(0.15f);
    EXPECT_TRUE(menu->rotating) << "1.5 past: outside the window, so it goes round again";
    // Two frames of 3 degrees each: 43.5 to 46.5 to 49.5. The distance is taken before each turn
    // and was 1.5 both times.
    EXPECT_NEAR(carouselYaw(), 49.5f, 1e-3f);
    const int frames = settle();
    // From 49.5 round to 45 is 355.5 degrees, over a thousand frames at a third of a degree each,
    // so 300 is a loose lower bound.
    EXPECT_GT(frames, 300) << "a whole turn more at 1/60 s frames";
    EXPECT_NEAR(carouselYaw(), 45.0f, 1e-3f);
}

TEST_F(Carousel, PreviousLevelTurnsDownward) {
    settle();
    menu->PreviousLevel();
    // Going down from level 0 wraps to the last level, whose angle is 7 * 45 = 315.
    EXPECT_EQ(menu->CurrentLevel, 7);
    EXPECT_EQ(menu->direction, glm::vec3(0.0f, -1.0f, 0.0f));
    EXPECT_NEAR(character->transform().eulerAngles().y, 315.0f, 1e-3f) << "the model at -45 degrees";
    frame();
    EXPECT_GT(carouselYaw(), 300.0f) << "0 turned down reads just under 360";
    settle();
    EXPECT_NEAR(carouselYaw(), 315.0f, 1e-3f);
}

class Sound : public MenuScene {};

TEST_F(Sound, TheToggleMutesFullVolumeAndRestoresAnyOther) {
    engine::AudioSystem& audio = engine::AudioSystem::get();
    struct Case { float before, after; engine::Sprite* icon; };
    // The 0.5 row shows that only exactly full volume is muted; a partial volume goes up to 1 and
    // is not remembered.
    for (const Case& c : {Case{1.0f, 0.0f, &unmuteIcon}, Case{0.0f, 1.0f, &muteIcon}, Case{0.5f, 1.0f, &muteIcon}}) {
        audio.setGlobalVolume(c.before);
        menu->muteUnMuteAudio();
        EXPECT_EQ(audio.globalVolume(), c.after) << c.before;
        EXPECT_EQ(menu->AudioButton->sprite, c.icon) << c.before;
        // logLines() hands out the lines written since its last call, so the third row cannot pass
        // on the line of the second.
        EXPECT_TRUE(hasLine(logLines(), "Volume " + std::to_string(static_cast<int>(c.after))));
    }
    EXPECT_FALSE(services::PreferenceStore::instance().hasKey("volume")) << "the volume is not stored";
}

class SideScreens : public MenuScene {};

TEST_F(SideScreens, LoadOnTopOfTheMenu) {
    for (auto [op, scene] : std::vector<std::pair<std::string, std::string>>{
             {"LoadShop", "Shop"}, {"LoadHelp", "Help"}, {"LoadCredits", "Credits"}, {"LoadRate", "RateThisGame"}}) {
        press(op);
        // The load is carried out at the end of a frame, so the scene is not there right after the
        // press.
        frame();
        EXPECT_TRUE(loaded(scene)) << scene;
        EXPECT_TRUE(loaded("Menu")) << scene;
    }
}

class MissingSideScreens : public MenuScene {
protected:
    // With no overlays set up, the side scenes are unknown to the scene manager when the menu asks
    // for them.
    MissingSideScreens() { overlays.clear(); }
};

TEST_F(MissingSideScreens, AreRefusedWithALogLineAndNothingElse) {
    // Drops the lines written while the menu loaded, so that the ones read below come from the
    // four calls.
    logLines();
    const std::size_t scenesBefore = e.scenes().sceneCount();
    menu->LoadShop();
    menu->LoadHelp();
    menu->LoadCredits();
    menu->LoadRate();
    frame();
    const auto lines = logLines();
    for (const char* scene : {"Shop", "Help", "Credits", "RateThisGame"}) {
        EXPECT_TRUE(hasLine(lines, std::string(scene) + " is not in the build list; not loaded")) << scene;
    }
    EXPECT_EQ(e.scenes().sceneCount(), scenesBefore);
    EXPECT_EQ(e.scenes().activeScene()->name(), "Menu");
}

class Merchandise : public MenuScene {};

TEST_F(Merchandise, OpensTheAddressOfTheDeployment) {
    services::DeploymentSettings settings;
    settings.merchUrl = "https://shop.test/horde";
    services::Deployment::set(settings);
    e.scenes().loadScene("Menu");   // the address is taken when the menu loads
    // The reload replaced the scene that menu points into, so the new controller has to be looked
    // up.
    GameController* fresh = engine::GameObject::find("GameController")->getComponent<GameController>();
    fresh->MerchShopOpen();
    EXPECT_THAT(opener.opened, ::testing::ElementsAre("https://shop.test/horde"));
}

TEST_F(Merchandise, DoneAndTWriteTheirLines) {
    logLines();
    menu->done(true);
    menu->t(false);
    // ElementsAre demands exactly these two lines in this order, which is why the log is emptied
    // first.
    EXPECT_THAT(logLines(), ::testing::ElementsAre("true", "Done"));
}

}  // namespace
