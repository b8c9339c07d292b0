// The daily free reward panel against a clock the test sets: its two states, the one collect a day, a
// clock set back and a stored text the culture cannot read.
#include <string>

#include <gtest/gtest.h>

#include "engine/platform/LocalClock.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "frontend/_GLOBAL.h"
#include "frontend/hourlyFreeCredits.h"
#include "frontend/shop.h"
#include "services/GameState.h"
#include "tests/support/EngineTest.h"
#include "tests/support/GameServiceDouble.h"
#include "tests/support/TempFolder.h"

using services::GameState;

namespace {

// Runs the reward panel under a settable clock and reads back its two texts, the credits and the
// stored PlayDate. A test writes PlayDate first or leaves it missing, then calls start(), then
// moves time with after(), which also runs the frame that refreshes the texts. Select() is the
// collect itself and needs no frame to grant. Clock arithmetic is in milliseconds while kHour and
// after() are in seconds, hence the factor 1000.
constexpr double kHour = 3600.0;

class FreeReward : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        data.asDataHome();
        // The wallet is static and would otherwise carry credits from one test into the next.
        _GLOBAL::GAME_CREDITS = 0;
        // A fixed start keeps results independent of the real date, and the tests stay within days
        // of it, far from Berlin's change to summer time at the end of March.
        clock.setNowMs(*clock.fromIso("2026-03-01T10:00:00"));
        engine::LocalClock::set(&clock);
    }
    // The clock is a member of the fixture, so the global pointer has to be cleared before it is
    // destroyed.
    void TearDown() override { engine::LocalClock::set(nullptr); }

    /// The menu's panel: texts, the collect button and the shop that grants the credits.
    void start() {
        load([&](engine::Scene& s) {
            s.createObject("EventSystem")->addComponent<engine::EventSystem>();
            engine::GameObject* root = s.createObject("FreeReward");
            engine::GameObject* giver = s.createObject("Collect", &root->transform());
            giver->addComponent<engine::Button>();
            auto& granter = giver->addComponent<shop>();
            granter.DefaultStartButton = giver->getComponent<engine::Button>();
            panel = &root->addComponent<hourlyFreeCredits>();
            panel->title = &s.createObject("Title", &root->transform())->addComponent<engine::Text>();
            panel->timeLeft = &s.createObject("TimeLeft", &root->transform())->addComponent<engine::Text>();
            panel->collect = giver;
        });
        // The panel has to run once before its texts mean anything.
        frames(1);
    }
    void after(double seconds) {
        clock.advance(seconds);
        frames(1);
    }
    std::string title() const { return panel->title->text; }
    std::string timeLeft() const { return panel->timeLeft->text; }

    testsupport::TempFolder data{"free-reward"};
    testsupport::GameServiceDouble service;
    engine::SettableClock clock{0.0, "en_US", "Europe/Berlin"};
    hourlyFreeCredits* panel = nullptr;
};

TEST_F(FreeReward, FirstStartWaitsTwentyThreeHours) {
    start();
    EXPECT_EQ(title(), "COLLECT IN");
    EXPECT_EQ(timeLeft(), "23:0:0");
    // With nothing stored, the first start writes a time one hour back, so 24 - 1 = 23 hours
    // remain.
    EXPECT_EQ(GameState::getString("PlayDate"), clock.format(clock.nowMs() - kHour * 1000.0));
    after(23 * kHour - 1);
    EXPECT_EQ(title(), "COLLECT IN");
    EXPECT_EQ(timeLeft(), "0:0:1");
    panel->Select();
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 0);
    // The last second makes it exactly 24 hours since the stored time, which already counts as a
    // whole day.
    after(1);
    EXPECT_EQ(title(), "COLLECT");
    EXPECT_EQ(timeLeft(), "25 Coins");
}

TEST_F(FreeReward, ADayAfterTheStoredTimeCollectsOnce) {
    GameState::setString("PlayDate", clock.format(clock.nowMs()));
    start();
    after(24 * kHour);
    EXPECT_EQ(title(), "COLLECT");
    EXPECT_EQ(timeLeft(), "25 Coins");
    panel->Select();
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 25);
    EXPECT_EQ(GameState::getInt("GAME_CREDITS"), 25);
    EXPECT_EQ(service.calls, std::vector<std::string>{"achievement:Freebee"});
    EXPECT_EQ(title(), "COLLECT IN");
    // This text stands only until the next frame, which replaces it with the countdown from the
    // new PlayDate.
    EXPECT_EQ(timeLeft(), "60 Minutes");
    EXPECT_EQ(engine::EventSystem::current()->currentSelected()->name(), "Collect");
    // No frame has run since the first collect, so the block on a second one must come from
    // Select() itself.
    panel->Select();
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 25);
    EXPECT_EQ(service.count("achievement:"), 1u);
    frames(1);
    EXPECT_EQ(timeLeft(), "24:0:0");
}

TEST_F(FreeReward, DaysAwayStillGiveOneReward) {
    GameState::setString("PlayDate", clock.format(clock.nowMs()));
    start();
    after(3 * 24 * kHour + 5);
    panel->Select();
    panel->Select();
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 25);
}

TEST_F(FreeReward, CountdownHasNoLeadingZeros) {
    GameState::setString("PlayDate", clock.format(clock.nowMs()));
    start();
    // 24:00:00 less 1:54:50.5 is 22:05:09.5; the half second is cut off and the parts are not
    // padded.
    clock.advance(1 * kHour + 54 * 60 + 50.5);
    frames(1);
    EXPECT_EQ(timeLeft(), "22:5:9");
}

TEST_F(FreeReward, AClockSetBackShowsMoreThanADay) {
    GameState::setString("PlayDate", clock.format(clock.nowMs()));
    start();
    // The stored time now lies two hours ahead, so the wait reads 24 + 2 = 26 hours.
    after(-2 * kHour);
    EXPECT_EQ(title(), "COLLECT IN");
    EXPECT_EQ(timeLeft(), "26:0:0");
    panel->Select();
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 0);
    after(25 * kHour + 59 * 60);   // 23 h 59 min past the stored time: still no whole day
    panel->Select();
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 0);
}

TEST_F(FreeReward, AnUnreadableStoredTextRestartsTheWait) {
    struct Case {
        const char* what;
        std::string stored;
    };
    // Each dated case lies 30 hours back and would be collectable if it were read, so a full
    // 24-hour wait proves that the text was rejected.
    engine::SettableClock german(clock.nowMs() - 30 * kHour * 1000.0, "de_DE", "Europe/Berlin");
    const Case cases[] = {{"another culture's form", german.format(german.nowMs())},
                          {"no date at all", "yesterday"},
                          {"a date with words after it", clock.format(clock.nowMs() - 30 * kHour * 1000.0) + " or so"}};
    for (const Case& c : cases) {
        GameState::setString("PlayDate", c.stored);
        start();
        EXPECT_EQ(title(), "COLLECT IN") << c.what;
        EXPECT_EQ(timeLeft(), "24:0:0") << c.what;
        EXPECT_EQ(GameState::getString("PlayDate"), clock.format(clock.nowMs())) << c.what;
        panel->Select();
        EXPECT_EQ(_GLOBAL::GAME_CREDITS, 0) << c.what;
    }
}

TEST_F(FreeReward, TheCultureChangingUnderAStoredTextResetsIt) {
    GameState::setString("PlayDate", clock.format(clock.nowMs() - 30 * kHour * 1000.0));
    start();
    EXPECT_EQ(title(), "COLLECT");
    clock.setLocale("de_DE");
    // One frame is enough for the reset, so the stored text is read again while the panel runs and
    // not just at its start.
    frames(1);
    EXPECT_EQ(title(), "COLLECT IN");
    EXPECT_EQ(timeLeft(), "24:0:0");
}

TEST(FreeRewardDays, WholeDaysTruncateTowardZero) {
    struct Case {
        double hours;
        long long days;
    };
    // The negative rows tell truncation from rounding down: -25 hours is about -1.04 days and
    // gives -1, where a floor would give -2.
    for (const Case& c : {Case{23.0 + 59.0 / 60, 0}, Case{24, 1}, Case{-1, 0}, Case{-25, -1}, Case{72.5, 3}}) {
        EXPECT_EQ(hourlyFreeCredits::wholeDays(c.hours * kHour * 1000.0), c.days) << c.hours;
    }
}

}  // namespace
