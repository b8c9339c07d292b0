// The menu pilot: its buying policy on made-up offers, and the pilot itself on the menu as it ships,
// steering the UI selection with the pad's arrows and first button from a seeded balance to Start; and the
// autopilot going from the menu to the arena and back, run after run.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "autopilot/Autopilot.h"
#include "autopilot/Controls.h"
#include "autopilot/MenuPilot.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Device.h"
#include "engine/render/Material.h"
#include "engine/ui/EventSystem.h"
#include "frontend/GameController.h"
#include "frontend/_GLOBAL.h"
#include "level/GameContent.h"
#include "services/GameState.h"
#include "services/PreferenceStore.h"
#include "tests/support/TempFolder.h"

using autopilot::MenuPilot;
using Kind = autopilot::MenuPilot::Kind;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// An offer of four arenas (the first three with scenes), four costumes and four hair styles, the first
/// of each free.
MenuPilot::Offer offer(int credits) {
    MenuPilot::Offer o;
    o.credits = credits;
    o.levelCost = {0, 15, 25, 40};
    o.levelPlayable = {true, true, true, false};
    o.costumeCost = {0, 10, 15, 20};
    o.hairCost = {0, 8, 12, 18};
    return o;
}

std::string describe(const std::vector<MenuPilot::Item>& buys) {
    std::string s;
    for (const MenuPilot::Item& b : buys) {
        s += std::string(MenuPilot::kindName(b.kind)) + std::to_string(b.index) + "@" + std::to_string(b.price) + " ";
    }
    return s;
}

TEST(MenuPilotPlan, BuysOneOfEachKindARoundWhileTheBalanceLastsAndPlaysTheNewestArena) {
    struct Case {
        const char* what;
        MenuPilot::Offer offer;
        std::string buys;
        int level, costume, hair;
    };
    MenuPilot::Offer stored = offer(7);
    stored.costume = 2;
    stored.hair = 3;
    MenuPilot::Offer arenasOwned = offer(0);
    arenasOwned.levelCost = {0, 0, 0, 0};
    MenuPilot::Offer dearArena = offer(40);
    dearArena.levelCost = {0, 0, 60, 0};
    const Case cases[] = {
        {"nothing affordable keeps the stored choice", stored, "", 0, 2, 3},
        {"the exact price of the cheapest item leaves 0", offer(8), "hair1@8 ", 0, 0, 1},
        {"an arena waits while a costume is affordable", offer(14), "costume1@10 ", 0, 1, 0},
        {"one round of each kind", offer(33), "level1@15 costume1@10 hair1@8 ", 1, 1, 1},
        {"a second round", offer(70), "level1@15 costume1@10 hair1@8 level2@25 hair2@12 ", 2, 1, 2},
        {"an unlocked arena without a scene is not played", arenasOwned, "", 2, 0, 0},
        // The arena at index 2 is too dear; the one after it is owned, so costumes and hair go on.
        {"a dear arena blocks no other kind", dearArena, "costume1@10 hair1@8 costume2@15 ", 1, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MenuPilot::Plan p = MenuPilot::plan(c.offer);
        EXPECT_EQ(describe(p.buys), c.buys);
        EXPECT_EQ(p.level, c.level);
        EXPECT_EQ(p.costume, c.costume);
        EXPECT_EQ(p.hair, c.hair);
        int spent = 0;
        for (const MenuPilot::Item& b : p.buys) spent += b.price;
        EXPECT_LE(spent, c.offer.credits);
    }
}

class ShippedMenuPilot : public ::testing::Test {
protected:
    void SetUp() override {
        data.asDataHome();
        _GLOBAL::GAME_CREDITS = 0;
        _GLOBAL::HAIR = nullptr;
        e.log().setEcho(false);
        std::string error;
        ASSERT_TRUE(installGameContent(e, error)) << error;
        engine::Device& device = engine::Device::get();
        device.setModelName("horde-sim");
        device.setUiMode(engine::UiMode::Television);
        device.resetTelevisionTest();
    }
    void TearDown() override {
        _GLOBAL::HAIR = nullptr;
        services::PreferenceStore::reset();
    }

    /// Loads the menu with `builds` as the game's scenes; the balance is stored before the menu starts.
    GameController& open(const std::vector<std::string>& builds) {
        e.scenes().setBuildList(builds);
        engine::AsyncOperation op = e.scenes().loadScene("Menu");
        EXPECT_TRUE(op.ok()) << op.error();
        engine::GameObject* root = e.scenes().getSceneByName("Menu")->findRoot("GameController");
        return *root->getComponent<GameController>();
    }
    /// Runs the pilot until it is about to submit Start [at most 3000 frames]; whether it got there.
    bool driveToStart() {
        pilot.begin(1);
        for (int i = 0; i < 3000; ++i) {
            pilot.step(e, controls);
            if (pilot.started()) return true;
            controls.feedNext();
            e.frame(kFrame);
        }
        return false;
    }

    testsupport::TempFolder data{"menu-pilot"};
    engine::Engine e;
    autopilot::Controls controls;
    MenuPilot pilot;
};

TEST_F(ShippedMenuPilot, BuysACostumeAndAHairStyleWithTheirExactPriceAndWearsThemIntoTheArena) {
    GameController& gc = open({"Menu", "Level1"});
    const int costume = gc.CharacterCostumesCost.at(1), hair = gc.HairsCost.at(1);
    ASSERT_GT(costume, 0);
    ASSERT_GT(hair, 0);
    services::GameState::setInt("GAME_CREDITS", costume + hair);
    ASSERT_TRUE(driveToStart());

    ASSERT_EQ(pilot.purchases().size(), 2u);
    EXPECT_EQ(pilot.purchases()[0].kind, Kind::Costume);
    EXPECT_EQ(pilot.purchases()[0].index, 1);
    EXPECT_EQ(pilot.purchases()[0].credits, hair);
    EXPECT_EQ(pilot.purchases()[1].kind, Kind::Hair);
    EXPECT_EQ(pilot.purchases()[1].index, 1);
    EXPECT_EQ(pilot.purchases()[1].credits, 0);
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 0);
    EXPECT_EQ(services::GameState::getInt("Costume1"), 0);
    EXPECT_EQ(services::GameState::getInt("Hair1"), 0);
    // Chosen by the panel's buttons and its commit on leaving: the model wears both.
    EXPECT_EQ(gc.SelectedCostume, 1);
    EXPECT_EQ(gc.SelectedHair, 1);
    EXPECT_EQ(gc.CharacterMaterial->mainTexture, gc.CharacterCostumes.at(1));
    EXPECT_EQ(_GLOBAL::HAIR, gc.Hairs.at(1));
    ASSERT_NE(engine::EventSystem::current(), nullptr);
    EXPECT_EQ(engine::EventSystem::current()->currentSelected()->name(), "Start");

    // The submit the pilot queued starts the arena with the choices stored.
    for (int i = 0; i < 4; ++i) {
        controls.feedNext();
        e.frame(kFrame);
    }
    ASSERT_NE(e.scenes().activeScene(), nullptr);
    EXPECT_EQ(e.scenes().activeScene()->name(), "Level1");
    EXPECT_EQ(services::GameState::getInt("CurrentCostume"), 1);
    EXPECT_EQ(services::GameState::getInt("CurrentHair"), 1);
}

TEST_F(ShippedMenuPilot, BuysTheNextArenaWhenTheGameHasItAndBrowsesTheCarouselToIt) {
    GameController& gc = open({"Menu", "Level1", "Level2"});
    const int price = gc.LevelCost.at(1);
    ASSERT_GT(price, 0);
    // Short of every costume and hair style once the arena is paid.
    services::GameState::setInt("GAME_CREDITS", price + 1);
    ASSERT_TRUE(driveToStart());

    ASSERT_EQ(pilot.purchases().size(), 1u);
    EXPECT_EQ(pilot.purchases()[0].kind, Kind::Level);
    EXPECT_EQ(pilot.purchases()[0].index, 1);
    EXPECT_EQ(pilot.purchases()[0].price, price);
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 1);
    EXPECT_EQ(gc.LevelCost.at(1), 0);
    EXPECT_EQ(services::GameState::getInt("Level1"), 0);
    // The arena panel was left on it, so Start plays it.
    EXPECT_EQ(gc.CurrentLevel, 1);
    EXPECT_EQ(gc.SelectedLevel, 1);
    EXPECT_TRUE(gc.PlayMenuButtons->activeInHierarchy());
    EXPECT_EQ(pilot.currentPlan().level, 1);
}

TEST_F(ShippedMenuPilot, GoesStraightToStartWhenNothingIsAffordable) {
    GameController& gc = open({"Menu", "Level1", "Level2"});
    services::GameState::setInt("GAME_CREDITS", gc.HairsCost.at(1) - 1);
    ASSERT_TRUE(driveToStart());
    EXPECT_TRUE(pilot.purchases().empty());
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, gc.HairsCost.at(1) - 1);
    EXPECT_EQ(gc.CurrentLevel, 0);
    EXPECT_FALSE(services::GameState::hasKey("Hair1"));
    EXPECT_TRUE(gc.PlayMenuButtons->activeInHierarchy());
}

TEST(AutopilotFromTheMenu, LeavesByThePauseScreenWhenTheTimeRunsOutAndStartsTheNextRunFromTheMenu) {
    autopilot::Autopilot::Options options;
    options.fromMenu = true;
    options.runs = 2;
    options.seconds = 8.0;   // short of any death: the character is alive when each run's time is over
    options.giveUp = std::numeric_limits<double>::infinity();
    options.seed = 4;
    options.storedCredits = 0;
    autopilot::Autopilot bot(options);
    bot.run();
    const autopilot::RunReport r = bot.report(1.0);
    SCOPED_TRACE(r.toJson().dump());

    EXPECT_EQ(r.ended, "menu");
    ASSERT_EQ(r.runs.size(), 2u);
    for (const autopilot::RunReport::Run& run : r.runs) {
        EXPECT_EQ(run.level, 1);
        EXPECT_EQ(run.ended, "time");
        EXPECT_EQ(run.deaths, 0);
        EXPECT_NEAR(run.gameSeconds, 8.0, 0.05) << "each run's time counts from its own start";
    }
    EXPECT_EQ(r.lives, 2);
    EXPECT_TRUE(r.purchases.empty());
    EXPECT_GT(r.gameSeconds, 16.0) << "the whole time, menus included";
    EXPECT_NE(bot.engine().scenes().getSceneByName("Menu"), nullptr);
    EXPECT_EQ(bot.engine().scenes().getSceneByName("Level1"), nullptr);
    EXPECT_EQ(bot.engine().time().timeScale(), 1.0f) << "leaving the pause screen for the menu starts time again";
}

}  // namespace
