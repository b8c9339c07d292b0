// References into a scene that is then unloaded, met through the horde-sim console the way a designer
// probing Level1 meets them: a camera's target, a field read back, a button's click binding, and the
// zombies of a second Level1 whose player was the first one's. Each of these read freed memory once.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/horde-sim/ScriptConsole.h"

using nlohmann::json;
using sim::ScriptConsole;

namespace {

void runAll(ScriptConsole& console, std::initializer_list<const char*> lines) {
    for (const char* line : lines) {
        const json answer = console.run(line);
        EXPECT_FALSE(answer.contains("error")) << line << " answered " << answer;
    }
}

/// The log lines written since the last look that contain `part`.
std::size_t logged(ScriptConsole& console, const std::string& part) {
    const json lines = console.run("log")["value"];
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const json& l) {
        return l.get<std::string>().find(part) != std::string::npos;
    }));
}

}  // namespace

TEST(DestroyedReferences, ACameraWhoseTargetWasUnloadedReadsNullAndHoldsStill) {
    ScriptConsole console;
    runAll(console, {"load Level1", "load-additive TestScene", "set MainCamera SmoothFollow target \"Console\""});
    EXPECT_EQ(console.run("get MainCamera SmoothFollow target")["value"], "Console");
    runAll(console, {"unload TestScene"});
    EXPECT_EQ(console.run("get MainCamera SmoothFollow target")["value"], nullptr);

    const json before = console.run("object MainCamera")["value"];
    runAll(console, {"frames 600"});
    const json after = console.run("object MainCamera")["value"];
    EXPECT_EQ(after["position"], before["position"]) << "nothing left to follow";
    EXPECT_EQ(after["rotation"], before["rotation"]);
    EXPECT_EQ(logged(console, "malformed level: MainCamera (SmoothFollow): target points at a destroyed object"), 1u)
        << "said once, not on each of the 600 frames";
}

TEST(DestroyedReferences, AClickBindingToAnUnloadedObjectIsSkippedWithAWarning) {
    ScriptConsole console;
    runAll(console, {"load Level1", "load-additive TestScene",
                     R"(set HUD/UniUI/Pistol Button onClick [{"target": "Console", "component": "Probe", "op": "Poke"}])"});
    EXPECT_EQ(console.run("call HUD/UniUI/Pistol Button click")["value"], true);
    EXPECT_EQ(console.run("get Console Probe count")["value"], 1);
    runAll(console, {"unload TestScene"});

    EXPECT_EQ(console.run("get HUD/UniUI/Pistol Button onClick")["value"],
              json::parse(R"([{"target": null, "component": "Probe", "op": "Poke"}])"));
    EXPECT_EQ(console.run("call HUD/UniUI/Pistol Button click")["value"], true) << "the click itself still happens";
    EXPECT_EQ(logged(console, "event binding to Probe.Poke: its target has been destroyed"), 1u);
}

TEST(DestroyedReferences, TheCharacterWhoseHealthBarOrScreenWasUnloadedSaysSoOnce) {
    struct Case {
        const char* field;
        const char* follow;   ///< The command that makes the character follow the field.
    };
    for (const Case& c : {Case{"HealthBar", "call Character MainCharacterController dealDamage 0.1"},
                          Case{"GAMEOVER", "call Character MainCharacterController GameOver"}}) {
        SCOPED_TRACE(c.field);
        ScriptConsole console;
        runAll(console, {"load Level1", "frames 1", "load-additive TestScene"});
        const std::string set = std::string("set Character MainCharacterController ") + c.field + " \"Console\"";
        runAll(console, {set.c_str(), "unload TestScene", c.follow, c.follow, "frames 60"});
        EXPECT_EQ(logged(console, std::string("malformed level: Character (MainCharacterController): ") + c.field +
                                      " points at a destroyed object"),
                  1u);
    }
}

TEST(DestroyedReferences, AScoreTextOfAnUnloadedLevelIsReportedOnceNotEveryStep) {
    ScriptConsole console;
    runAll(console, {"load Level1", "load-additive Level1"});
    // The second copy's spawner shows its score on the first copy's text; then the first copy goes.
    const json roots = console.run("scenes")["value"][0]["roots"];
    const auto at = [&](const char* name) {
        const auto it = std::find(roots.begin(), roots.end(), name);
        return "#" + std::to_string(roots.size() + static_cast<std::size_t>(it - roots.begin()));
    };
    const std::string set = "set " + at("ZombiePool") + " ZombieSpawner inGameScoreText \"Canvas/ScoreText\"";
    runAll(console, {set.c_str(), "frames 10", "unload Level1", "frames 600"});
    EXPECT_EQ(logged(console, "malformed level: ZombiePool (ZombieSpawner): inGameScoreText points at a destroyed object"), 1u);
}

TEST(DestroyedReferences, ZombiesOfASecondLevelTurnToTheRemainingPlayerWhenTheFirstIsUnloaded) {
    ScriptConsole console;
    // Every zombie of both copies chases the first copy's character, the first object tagged Player.
    runAll(console, {"load Level1", "load-additive Level1", "frames 60", "unload Level1"});
    EXPECT_EQ(console.run("scenes")["value"].size(), 2u) << "one Level1 and the kept objects' scene";
    EXPECT_EQ(console.run("get Character MainCharacterController Health")["value"], 0.01);
    runAll(console, {"frames 6000"});

    EXPECT_GE(logged(console, "(enemyAi): Target points at a destroyed object"), 1u);
    // Standing still for 100 s, the remaining character is reached and struck down by them.
    EXPECT_EQ(console.run("get Character MainCharacterController Health")["value"], 1.0);
}
