// The combo meter (kills, strikes, the drain and its display), the score and the lifetime kill count.
#include "ZombieLevel.h"
#include "services/GameState.h"

using namespace zombietest;

namespace {

class Drain : public ZombieLevel {
protected:
    /// Frames until the meter next changes.
    int framesToNextDrain() {
        const float before = spawner->currentComboPoint;
        int n = 0;
        while (spawner->currentComboPoint == before && n < 100) {
            engine.frame(kStep);
            ++n;
        }
        return n;
    }
};

}  // namespace

TEST_F(Drain, TheMeterLosesAHundredthEveryFifthOfASecond) {
    load({.zombies = 0});
    spawner->currentComboPoint = 2.0f;
    // The level started in the first frame; the first drain comes 0.1 s later, then one every 0.2 s (a run
    // may fall a frame late, and the next is counted from it).
    const int first = framesToNextDrain();
    EXPECT_GE(first, 4);
    EXPECT_LE(first, 6);
    EXPECT_NEAR(spawner->currentComboPoint, 1.99f, 1e-5f);
    for (int i = 0; i < 4; ++i) {
        const int frames = framesToNextDrain();
        EXPECT_GE(frames, 10);
        EXPECT_LE(frames, 11);
    }
    EXPECT_NEAR(spawner->currentComboPoint, 1.95f, 1e-4f);
    EXPECT_NEAR(comboSlider->value(), 0.95f, 1e-4f);
    EXPECT_EQ(comboText->text, "1");

    // Paused, it stands still.
    engine.time().setTimeScale(0.0f);
    run(1.0f);
    EXPECT_NEAR(spawner->currentComboPoint, 1.95f, 1e-4f);
    engine.time().setTimeScale(1.0f);
}

TEST_F(Drain, TheDisplayShowsTheWholeAndFractionalParts) {
    load({.zombies = 0});
    struct Case { float before; float after; float fraction; const char* text; };
    const Case cases[] = {
        {3.0f, 2.99f, 0.99f, "2"},    // on a whole number: shows the number below it after the drain
        {3.5f, 3.49f, 0.49f, "3"},
        {0.015f, 0.005f, 0.005f, "0"},
        {0.005f, 0.0f, 0.0f, "0"},    // never below 0
        {0.0f, 0.0f, 0.0f, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("meter " + std::to_string(c.before));
        spawner->currentComboPoint = c.before;
        comboText->text.clear();
        // Frames until the next drain has run (the display is written by each run).
        int n = 0;
        while (comboText->text.empty() && n++ < 20) engine.frame(kStep);
        EXPECT_NEAR(spawner->currentComboPoint, c.after, 1e-5f);
        EXPECT_GE(spawner->currentComboPoint, 0.0f);
        EXPECT_NEAR(comboSlider->value(), c.fraction, 1e-5f);
        EXPECT_EQ(comboText->text, c.text);
    }
}

TEST_F(ZombieLevel, AKillRaisesTheMeterByOneAndScoresItsOldWholePart) {
    load({.zombies = 0});
    struct Case { float before; int scored; float after; int upgrade; };
    const Case cases[] = {
        {0.0f, 0, 1.0f, 1},    // the first kill of a fresh meter scores nothing
        {0.99f, 0, 1.99f, 1},
        {2.5f, 2, 3.5f, 3},
        {4.0f, 4, 5.0f, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("meter " + std::to_string(c.before));
        spawner->currentComboPoint = c.before;
        const int score = spawner->GAME_SCORE;
        const int kills = spawner->ZombiesKilled;
        EXPECT_EQ(upgradeArgument([&] { spawner->incementComboKill(); }), c.upgrade);
        EXPECT_NEAR(spawner->currentComboPoint, c.after, 1e-5f);
        EXPECT_EQ(spawner->GAME_SCORE - score, c.scored);
        EXPECT_EQ(spawner->ZombiesKilled - kills, 1);
    }
}

TEST_F(ZombieLevel, AStrikeOnThePlayerEmptiesTheMeter) {
    load({.zombies = 0});
    for (float before : {3.7f, 0.0f}) {
        SCOPED_TRACE("meter " + std::to_string(before));
        spawner->currentComboPoint = before;
        const int score = spawner->GAME_SCORE;
        EXPECT_EQ(upgradeArgument([&] { spawner->ResetCombo(); }), 0) << "the gun hears of the reset even at 0";
        EXPECT_EQ(spawner->currentComboPoint, 0.0f);
        EXPECT_EQ(spawner->GAME_SCORE, score);
    }
}

TEST_F(ZombieLevel, DeathsScoreAndAddToTheStoredKillCount) {
    services::GameState::setInt("ZombiesKilled", 100);
    load({.zombies = 8});
    EXPECT_EQ(spawner->ZombiesKilled, 100);
    EXPECT_EQ(scoreText->text, "SCORE:\n0");

    // Seven deaths in a row: the meter climbs 0 -> 7, scoring 0 + 1 + ... + 6.
    std::vector<engine::GameObject*> alive = living();
    ASSERT_GE(alive.size(), 7u);
    for (int i = 0; i < 7; ++i) kill(alive[static_cast<std::size_t>(i)]);
    EXPECT_EQ(spawner->GAME_SCORE, 21);
    EXPECT_EQ(spawner->ZombiesKilled, 107);
    EXPECT_EQ(gun->highestComboSoFar, 7);
    engine.frame(kStep);
    EXPECT_EQ(scoreText->text, "SCORE:\n21");
    // The count is the game-over screen's to store; the level only reads it.
    EXPECT_EQ(services::GameState::getInt("ZombiesKilled"), 100);

    // A hit that does not kill changes neither.
    engine::GameObject* last = living().front();
    ai(last).Health = 5.0f;
    ai(last).IsInactive(1);
    EXPECT_EQ(spawner->GAME_SCORE, 21);
    EXPECT_EQ(spawner->ZombiesKilled, 107);
}
