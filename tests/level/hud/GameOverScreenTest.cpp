/*
 * Checks the screen that serves both as pause menu and as game-over form, from its silent pass
 * through the level load to its openings, its buttons and the scenes they load. Opening it picks
 * the form by the character's damage, stops game time, hides the on-screen controls, stores the
 * kills and submits the score; closing it undoes the freeze and the hiding. Since time scale
 * belongs to the engine and not to the screen, several tests follow it across resume, restart and
 * return to the menu. What leaves the game is read from the service double and the preference
 * store.
 */
#include <gtest/gtest.h>

#include "HudScene.h"

namespace {

using namespace hud_test;

// The flag is set in the constructor because HudScene's SetUp builds the level and reads it there;
// later would be too late. Without the module, submit() could not press a button with Enter.
class GameOverScreenTest : public HudScene {
protected:
    GameOverScreenTest() { withInputModule = true; }
};

float timeScale() { return engine::Time::get().timeScale(); }

TEST_F(GameOverScreenTest, TheLevelLoadSwitchesTheScreenOnAndOffOnceWithoutPausingOrReporting) {
    EXPECT_FALSE(gameOver->activeSelf()) << "the character hid it on start";
    // The load has used up the one enable and the one disable that are let pass without effect, so
    // the next opening is a real one.
    EXPECT_TRUE(field<bool>(*screen, "firstenable"));
    EXPECT_TRUE(field<bool>(*screen, "firstDisable"));
    EXPECT_EQ(timeScale(), 1.0f);
    EXPECT_TRUE(stick->activeSelf());
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(field<engine::GameObject*>(*screen, "UI1"), nullptr);
    EXPECT_TRUE(service.calls.empty());
    EXPECT_FALSE(services::GameState::hasKey("ZombiesKilled"));
    EXPECT_EQ(screen->Title->text, "") << "the form is chosen only at a real opening";
    EXPECT_EQ(events->currentSelected(), hud->GunButtons[0]) << "the hidden screen took no selection";
}

TEST_F(GameOverScreenTest, TheFormFollowsTheCharactersDamageLevel) {
    struct Case { float health; const char* title; const char* label; };
    // Exactly 1.0 reads as dead even when no death happened.
    const Case cases[] = {{0.01f, "Pause", "Resume"}, {0.99f, "Pause", "Resume"}, {1.0f, "GameOver", "Restart"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        // Health is written directly instead of through dealDamage, so no death is scheduled and
        // the form depends on the value alone. It counts damage: 0.01 is nearly unhurt and 1.0 is
        // dead.
        player->Health = c.health;
        hud->pause();
        EXPECT_EQ(screen->Title->text, c.title);
        EXPECT_EQ(screen->RestartAndResumeText->text, c.label);
        // Closes the screen so that the next case opens it anew; the form is chosen on opening.
        gameOver->setActive(false);
    }
}

TEST_F(GameOverScreenTest, PauseFreezesTimeHidesTheControlsAndResumeBringsThemBack) {
    gun->highestComboSoFar = 12;
    spawner->GAME_SCORE = 340;
    spawner->ZombiesKilled = 77;
    hud->pause();
    EXPECT_EQ(screen->Title->text, "Pause");
    EXPECT_EQ(screen->RestartAndResumeText->text, "Resume");
    EXPECT_EQ(timeScale(), 0.0f);
    EXPECT_FALSE(stick->activeSelf());
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(screen->HighestCombo->text, "12");
    EXPECT_EQ(screen->Score->text, "340");
    // The default of -1 tells a missing key apart from a stored count.
    EXPECT_EQ(services::GameState::getInt("ZombiesKilled", -1), 77);
    EXPECT_EQ(service.calls, std::vector<std::string>{"score:WorldLeaderBoard=340"});
    EXPECT_EQ(events->currentSelected(), &restartButton->gameObject());

    // Game time stands still while the UI goes on.
    const double before = engine::Time::get().time();
    // 50 frames run here, but with a time scale of 0 they add nothing to game time.
    run(1.0f);
    EXPECT_EQ(engine::Time::get().time(), before);

    restartButton->click();
    EXPECT_FALSE(gameOver->activeSelf());
    EXPECT_EQ(timeScale(), 1.0f);
    EXPECT_TRUE(stick->activeSelf());
    EXPECT_TRUE(panel->activeSelf());
    // Gives a scene load that was requested by the click a frame to happen, so the build count
    // below can be trusted.
    frame();
    EXPECT_EQ(builds, 1) << "resuming does not reload";
    EXPECT_GT(engine::Time::get().time(), before);
}

TEST_F(GameOverScreenTest, OneFrameAfterOpeningTheSelectionGoesBackToTheDefaultButtonWhileTimeIsStopped) {
    // The first opening also runs the screen's start, which selects the default button by itself.
    hud->pause();
    frame();
    restartButton->click();
    hud->pause();
    // Moving the selection away first is what makes the reselection visible; otherwise the default
    // button would be selected either way.
    events->setSelected(&menuButton->gameObject());
    frame();
    EXPECT_EQ(events->currentSelected(), &restartButton->gameObject());
    events->setSelected(&menuButton->gameObject());
    frame();
    EXPECT_EQ(events->currentSelected(), &menuButton->gameObject()) << "only once per opening";
}

TEST_F(GameOverScreenTest, DeathShowsTheGameOverFormThreeSecondsLaterAndRestartReloadsTheLevel) {
    spawner->GAME_SCORE = 55;
    player->dealDamage(2.0f);
    ASSERT_EQ(player->Health, 1.0f);
    // 2.9 s and then 0.2 s more put the two checks on either side of the 3 s delay, at 2.9 and 3.1
    // s.
    run(2.9f);
    EXPECT_FALSE(gameOver->activeSelf());
    run(0.2f);
    ASSERT_TRUE(gameOver->activeSelf());
    EXPECT_EQ(screen->Title->text, "GameOver");
    EXPECT_EQ(screen->RestartAndResumeText->text, "Restart");
    EXPECT_EQ(screen->Score->text, "55");
    EXPECT_EQ(timeScale(), 0.0f);

    submit(*restartButton);
    // SetUp made the first build. The second has pointed player, gameOver and the other fixture
    // members at the new level's objects, so the checks below look at those.
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(e.scenes().activeScene()->name(), "Level1");
    EXPECT_EQ(timeScale(), 1.0f) << "the unload switched the screen off";
    EXPECT_EQ(player->Health, 0.01f) << "a fresh character";
    frame();
    EXPECT_FALSE(gameOver->activeSelf()) << "the new character hid the new screen";
    EXPECT_EQ(service.count("score:"), 1u) << "the new level's load opened nothing";
}

TEST_F(GameOverScreenTest, OpeningBetweenDeathAndTheScheduledGameOverShowsTheGameOverForm) {
    player->dealDamage(2.0f);
    run(1.0f);
    hud->pause();
    EXPECT_EQ(screen->Title->text, "GameOver");
    // Two of the three seconds were still to go when the screen stopped time. Five seconds of
    // frames therefore do not bring the call, and the score is not submitted twice.
    run(5.0f);   // the character's scheduled call waits with game time
    EXPECT_TRUE(gameOver->activeSelf());
    EXPECT_EQ(service.count("score:"), 1u);
}

TEST_F(GameOverScreenTest, EveryOpeningStoresTheKillsAndSubmitsTheScore) {
    spawner->GAME_SCORE = 10;
    spawner->ZombiesKilled = 5;
    hud->pause();
    restartButton->click();
    spawner->GAME_SCORE = 25;
    spawner->ZombiesKilled = 8;
    hud->pause();
    EXPECT_EQ(service.calls, (std::vector<std::string>{"score:WorldLeaderBoard=10", "score:WorldLeaderBoard=25"}));
    // The kill count is overwritten, not added up: 5 and then 8 leave 8, not 13.
    EXPECT_EQ(services::GameState::getInt("ZombiesKilled", -1), 8);
}

TEST_F(GameOverScreenTest, ReturnToMenuLoadsTheMenuAndLeavesTimeRunning) {
    hud->pause();
    frame();   // the screen's start and its one-frame reselection take the selection back to Restart
    submit(*menuButton);
    ASSERT_NE(e.scenes().activeScene(), nullptr);
    // The Menu scene builds nothing, so the fixture's pointers still refer to the level that was
    // left. From here on the test asks just the engine.
    EXPECT_EQ(e.scenes().activeScene()->name(), "Menu");
    EXPECT_EQ(timeScale(), 1.0f);
}

TEST_F(GameOverScreenTest, TWritesDone) {
    // Empties the log of the lines from the level load, so the next drain can be compared as a
    // whole.
    e.log().drain();
    screen->t(true);
    EXPECT_EQ(e.log().drain(), std::vector<std::string>{"Done"});
}

/// The lifetime kill count comes from the store through the spawner's start.
class KillAchievementTest : public HudScene, public ::testing::WithParamInterface<std::pair<int, bool>> {
protected:
    // Set before SetUp, which writes the count to the store ahead of loading the level.
    KillAchievementTest() { storedKills = GetParam().first; }
};

TEST_P(KillAchievementTest, ThousandLifetimeKillsGrantTheAchievementAtAnyOpening) {
    // Makes sure the count came in through the store; otherwise the achievement check would test
    // the wrong number.
    ASSERT_EQ(spawner->ZombiesKilled, GetParam().first);
    hud->pause();
    EXPECT_EQ(service.count("achievement:ZombiesKilled"), GetParam().second ? 1u : 0u);
    EXPECT_EQ(services::GameState::getInt("ZombiesKilled", -1), GetParam().first);
}

// 999 and 1000 pin the limit as inclusive, and 4321 shows that a count far past it still grants
// the achievement.
INSTANTIATE_TEST_SUITE_P(Kills, KillAchievementTest,
                         ::testing::Values(std::make_pair(999, false), std::make_pair(1000, true),
                                           std::make_pair(4321, true)));

/// A level without the on-screen stick and the button panel.
class ScreenWithoutControlsTest : public HudScene {
protected:
    ScreenWithoutControlsTest() { withControls = false; }
};

TEST_F(ScreenWithoutControlsTest, MissingControlsAreSkippedWhenHidingAndShowing) {
    hud->pause();
    EXPECT_EQ(timeScale(), 0.0f);
    EXPECT_EQ(field<engine::GameObject*>(*screen, "UI1"), nullptr);
    EXPECT_EQ(field<engine::GameObject*>(*screen, "UI2"), nullptr);
    // Resuming has to cope with the missing objects as well, since it is the step that would
    // switch them back on.
    restartButton->click();
    EXPECT_EQ(timeScale(), 1.0f);
}

}  // namespace
