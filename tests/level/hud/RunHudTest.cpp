// The run's HUD: its numbers, the wave banner, the first-run controls hint and the game-over summary.
#include <gtest/gtest.h>

#include "HudScene.h"
#include "frontend/_GLOBAL.h"
#include "services/PlayerSettings.h"
#include "services/PreferenceKeys.h"

namespace {

using namespace hud_test;

// gtest constructs the fixture before it calls SetUp, so withRunHud is already set when any SetUp
// runs; setting it in a test body would come after that.
class RunHudTest : public HudScene {
protected:
    RunHudTest() { withRunHud = true; }
    /// The wallet lives for the process; each test has a store of its own, so the wallet loads it first.
    void loadWallet() { _GLOBAL::LOAD_GAME_CREDITS(); }
    // Returns a copy, so a result kept across frames does not follow the label. The object must
    // carry a Text, as the component is used unchecked.
    std::string text(engine::GameObject* o) { return o->getComponent<engine::Text>()->text; }
};

TEST_F(RunHudTest, TheNumbersCountThisRunOnlyAndTheClockStopsAtDeath) {
    loadWallet();
    // Both starting values are taken before anything changes. The HUD must show the difference,
    // while the spawner's own total still ends at killsBefore + 3.
    const int killsBefore = spawner->ZombiesKilled;   // the stored lifetime count
    const int creditsBefore = _GLOBAL::GAME_CREDITS;
    spawner->ZombiesKilled += 3;
    spawner->CurrentWave = 2;
    _GLOBAL::UPDATE_GAME_CREDITS(5);
    run(1.0f);
    EXPECT_EQ(runStats->kills(), 3);
    EXPECT_EQ(runStats->wave(), 2);
    EXPECT_EQ(runStats->creditsEarned(), 5);
    EXPECT_EQ(text(runStats->WaveText), "WAVE 2");
    EXPECT_EQ(text(runStats->KillsText), "KILLS 3");
    // The label and creditsEarned() differ on purpose: from a balance of 20, five more credits
    // read "CREDITS 25" while the run has earned 5.
    EXPECT_EQ(text(runStats->CreditsText), "CREDITS " + std::to_string(creditsBefore + 5)) << "the balance";
    EXPECT_EQ(killsBefore + 3, spawner->ZombiesKilled);

    // Read before the fatal damage. A clock that kept running would be a whole second further on
    // after the next run, far outside the tolerance.
    const float alive = runStats->secondsSurvived();
    EXPECT_NEAR(alive, 1.0f + kStep, 2 * kStep);
    player->dealDamage(2.0f);
    run(1.0f);
    EXPECT_TRUE(runStats->dead());
    EXPECT_NEAR(runStats->secondsSurvived(), alive, kStep + 1e-4f) << "time survived ends at death";
}

TEST_F(RunHudTest, EachNewWaveRaisesItsBannerForAWhile) {
    run(3.0f);   // the banner of whatever wave the start raised has gone
    EXPECT_EQ(bannerText->color.a, 0.0f);
    // Counting from announced() makes the wave new whatever number the level started with.
    spawner->CurrentWave = waveBanner->announced() + 1;
    frame();
    EXPECT_EQ(bannerText->text, "WAVE " + std::to_string(spawner->CurrentWave));
    run(1.0f);
    EXPECT_FLOAT_EQ(bannerText->color.a, 0.9f) << "fully up between its fades, at the level data's alpha";
    run(2.0f);
    EXPECT_EQ(bannerText->color.a, 0.0f) << "down after showSeconds";
}

TEST_F(RunHudTest, TheControlsHintGoesAtTheFirstInputAndNeverComesBack) {
    EXPECT_TRUE(hint->activeSelf());
    run(1.0f);
    EXPECT_TRUE(hint->activeSelf()) << "waits for the player";
    tap(engine::Key::Space);
    EXPECT_FALSE(hint->activeSelf());
    EXPECT_EQ(services::GameState::getInt(ControlsHint::kDismissedKey), 1);

    // Nothing is pressed after this load, so the hint has to be hidden without a fresh input.
    e.scenes().loadScene("Level1");
    frame();
    frame();
    EXPECT_FALSE(hint->activeSelf()) << "a new level of the same player starts without it";
}

TEST_F(RunHudTest, TheControlsHintAlsoGoesWhenAPadOrTheMouseIsUsed) {
    engine::Input::get().noteInputKind(engine::InputKind::Pad);
    frame();
    EXPECT_FALSE(hint->activeSelf());
}

TEST_F(RunHudTest, TheGameOverScreenAddsTheRunInNumbers) {
    loadWallet();
    spawner->ZombiesKilled += 12;
    spawner->CurrentWave = 3;
    _GLOBAL::UPDATE_GAME_CREDITS(4);
    run(2.0f);
    player->dealDamage(2.0f);
    // These seconds come after death and must not count: the summary says 0:02, where a running
    // clock would have passed 0:05.
    run(3.5f);   // the character opens the game-over screen three seconds after death
    ASSERT_TRUE(gameOver->activeSelf());
    EXPECT_EQ(screen->Title->text, "GameOver");
    EXPECT_EQ(summaryText->text, "WAVE REACHED 3     TIME SURVIVED 0:02     KILLS 12     CREDITS EARNED 4");
}

TEST_F(RunHudTest, TheRedEdgeComesUpAsTheDamageLevelPassesItsThresholdAndGoesWithHealing) {
    run(0.5f);
    EXPECT_EQ(edgeImage->color.a, 0.0f) << "unhurt: no edge";
    // Damage adds to Health, so this lands 0.01 under the threshold whatever Health was: with a
    // threshold of 0.6 and Health 0.01, 0.58 is dealt and Health becomes 0.59.
    player->dealDamage(vignette->threshold - player->Health - 0.01f);
    run(0.5f);
    EXPECT_EQ(edgeImage->color.a, 0.0f) << "just below the threshold";
    player->dealDamage(0.3f);
    // The bounds start crossed, so the first frame sets both of them.
    float least = 1.0f, most = 0.0f;
    for (int i = 0; i < 60; ++i) {   // more than a heartbeat
        frame();
        least = std::min(least, edgeImage->color.a);
        most = std::max(most, edgeImage->color.a);
    }
    EXPECT_GT(least, 0.0f);
    EXPECT_LE(most, 0.4f) << "never past the level data's alpha";
    EXPECT_GT(most - least, 0.01f) << "it beats";
    // Negative damage heals. It undoes the 0.3 above, which puts Health back at 0.01 under the
    // threshold.
    player->dealDamage(-0.3f);   // a health pickup
    frame();
    EXPECT_EQ(edgeImage->color.a, 0.0f);
}

TEST_F(RunHudTest, WithFlashesOffTheRedEdgeHoldsStillAtItsLevel) {
    services::PlayerSettings settings;
    settings.flashes = false;
    // Saved before the level is loaded again, so that the new scene's components start with
    // flashes already off.
    settings.save();
    ASSERT_TRUE(e.scenes().loadScene("Level1").ok());
    frame();
    // Ends 0.29 above the threshold, the same level at which the edge beats in the test before, so
    // only the setting differs.
    player->dealDamage(vignette->threshold - player->Health + 0.29f);
    float least = 1.0f, most = 0.0f;
    for (int i = 0; i < 60; ++i) {
        frame();
        least = std::min(least, edgeImage->color.a);
        most = std::max(most, edgeImage->color.a);
    }
    EXPECT_GT(least, 0.0f) << "shown";
    EXPECT_FLOAT_EQ(least, most) << "and steady";
}

TEST_F(RunHudTest, AStartedLevelOnlyReadsTheStoredBalance) {
    // Checked without loading the wallet first, so a key found here would have been written by
    // starting the level.
    EXPECT_FALSE(services::GameState::hasKey(services::keys::GameCredits)) << "nothing written for the HUD";
    run(0.5f);
    EXPECT_EQ(runStats->creditsEarned(), 0);
    EXPECT_EQ(runStats->CreditsText->getComponent<engine::Text>()->text, "CREDITS 0");
}

}  // namespace
