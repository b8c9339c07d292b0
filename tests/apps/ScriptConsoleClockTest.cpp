// The console's hold on the game's local clock and culture, on the shipped menu's daily reward panel:
// set the time, move it either way, switch the culture, and refuse what is not a time or a locale.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "apps/horde-sim/ScriptConsole.h"
#include "engine/platform/LocalClock.h"
#include "tests/support/TempFolder.h"

using nlohmann::json;
using sim::ScriptConsole;

namespace {

class ConsoleClock : public ::testing::Test {
protected:
    void SetUp() override { data.asDataHome(); }

    std::string panel(const char* child) {
        return console.run(std::string("get Canvas/MainButtons/FreeReward/") + child + " Text text")["value"];
    }

    testsupport::TempFolder data{"console-clock"};
    ScriptConsole console;
};

TEST_F(ConsoleClock, SetsMovesAndSwitchesTheCultureTheRewardPanelSees) {
    const json set = console.run("clock 2026-03-01T10:00:00");
    ASSERT_TRUE(set.contains("value")) << set.dump();
    EXPECT_EQ(console.run("locale de_DE")["value"]["text"].get<std::string>().substr(0, 19), "01.03.26, 10:00:00 ");
    ASSERT_EQ(console.run("load Menu")["ok"], true);
    console.run("frames 2");
    EXPECT_EQ(panel("Title"), "COLLECT IN");
    EXPECT_EQ(panel("TimeLeft"), "23:0:0");
    EXPECT_EQ(console.run("pref-get PlayDate")["value"].get<std::string>().substr(0, 19), "01.03.26, 09:00:00 ");

    console.run("clock-advance 82800");
    console.run("frames 1");
    EXPECT_EQ(panel("Title"), "COLLECT");
    console.run("call Canvas/MainButtons/FreeReward hourlyFreeCredits Select");
    EXPECT_EQ(console.run("pref-get GAME_CREDITS")["value"], 25);

    console.run("clock-advance -7200");
    console.run("frames 1");
    EXPECT_EQ(panel("TimeLeft"), "26:0:0");

    console.run("locale en_US");   // the stored German text no longer reads: the wait starts again now
    console.run("frames 1");
    EXPECT_EQ(panel("TimeLeft"), "24:0:0");
    EXPECT_FALSE(console.failed());
}

TEST_F(ConsoleClock, RefusesWhatIsNotATimeOrALocale) {
    for (const char* line : {"clock", "clock 2026-02-31T10:00:00", "clock tomorrow", "clock 2026-03-01T10:00:00 x",
                             "clock-advance", "clock-advance soon", "locale", "locale ../../etc", "locale en US"}) {
        EXPECT_TRUE(console.run(line).contains("error")) << line;
    }
}

TEST(ConsoleClockLifetime, TheMachinesClockComesBackWithTheConsolesEnd) {
    {
        ScriptConsole console;
        console.run("clock 2001-01-01T00:00:00");
        EXPECT_LT(engine::LocalClock::current().nowMs(), 1.0e12);
    }
    EXPECT_GT(engine::LocalClock::current().nowMs(), 1.7e12);
}

}  // namespace
