// The horde-sim console in process, on content/scenes/TestScene.json: Arena (tag Level) with Spawn (a
// Probe labelled "spawn", child Marker tagged Player), Hidden (inactive, tag Secret, a Probe with count 7)
// and Pillar; and Console, a Probe whose target is Arena/Spawn and whose onPoke adds 1 to Spawn's count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/horde-sim/ScriptConsole.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"

using nlohmann::json;
using sim::ScriptConsole;

namespace {

// One line typed at the console and what it must answer.
struct Exchange {
    const char* line;
    const char* answer;   ///< The whole answer as JSON text.
};

// Both sides are compared as parsed JSON, so spacing and the order of keys do not matter. An
// answer of "null" is for lines that say nothing, such as blanks and comments. A mismatch is
// reported and the session goes on, so one early failure can bring others after it.
void expectAnswers(ScriptConsole& console, const std::vector<Exchange>& session) {
    for (const Exchange& e : session) {
        EXPECT_EQ(console.run(e.line), json::parse(e.answer)) << e.line;
    }
}

}  // namespace

// One long session in which the order matters, since later answers depend on what earlier lines
// changed.
TEST(ScriptConsole, SessionOnTestSceneIsAnsweredLineByLine) {
    ScriptConsole console;
    // Console's count shows how state carries over: it is set to 4, Poke makes it 5, and Add 10
    // answers 15. The same Poke raises Spawn's count from 0 to 1 through the binding. Inactive
    // objects are reached by path but not by find or find-tag, which is why Hidden answers null
    // there and still gives its count of 7.
    expectAnswers(console, {
        {"load TestScene", R"({"cmd": "load", "ok": true})"},
        {"# values as the scene file gives them", "null"},
        {"get Console Probe count", R"({"cmd": "get", "value": 0})"},
        {"get Console Probe speed", R"({"cmd": "get", "value": 2.5})"},
        {"get Console Probe label", R"({"cmd": "get", "value": "console"})"},
        {"get Console Probe offset", R"({"cmd": "get", "value": [1, 2, 3]})"},
        {"get Console Probe numbers", R"({"cmd": "get", "value": [1, 2, 3]})"},
        {"get Console Probe target", R"({"cmd": "get", "value": "Arena/Spawn"})"},
        {"", "null"},
        {"set Console Probe count 4", R"({"cmd": "set", "ok": true})"},
        {"get Console Probe count", R"({"cmd": "get", "value": 4})"},
        {"set Console Probe offset [0.5, -2, 8]", R"({"cmd": "set", "ok": true})"},
        {"get Console Probe offset", R"({"cmd": "get", "value": [0.5, -2, 8]})"},
        {"set Console Probe numbers []", R"({"cmd": "set", "ok": true})"},
        {"get Console Probe numbers", R"({"cmd": "get", "value": []})"},
        {"set Console Probe target \"Arena/#2\"", R"({"cmd": "set", "ok": true})"},
        {"get Console Probe target", R"({"cmd": "get", "value": "Arena/Pillar"})"},
        {"set Console Probe target null", R"({"cmd": "set", "ok": true})"},
        {"get Console Probe target", R"({"cmd": "get", "value": null})"},
        // Poke runs the scene's binding (Spawn's Add 1) and answers nothing; Add answers the new count.
        {"call Console Probe Poke", R"({"cmd": "call", "value": null})"},
        {"get Console Probe count", R"({"cmd": "get", "value": 5})"},
        {"get Arena/Spawn Probe count", R"({"cmd": "get", "value": 1})"},
        {"call Console Probe Add 10", R"({"cmd": "call", "value": 15})"},
        {"call Arena/Spawn Probe Label", R"({"cmd": "call", "value": "spawn"})"},
        {"find Marker", R"({"cmd": "find", "value": "Arena/Spawn/Marker"})"},
        {"find Hidden", R"({"cmd": "find", "value": null})"},
        {"find-tag Player", R"({"cmd": "find-tag", "value": "Arena/Spawn/Marker"})"},
        {"find-tag Secret", R"({"cmd": "find-tag", "value": null})"},
        {"object Arena/Spawn/Marker", R"({"cmd": "object", "value": {"name": "Marker", "tag": "Player",
            "active": true, "activeInHierarchy": true, "position": [0, 1, 5], "rotation": [0, 0, 0],
            "scale": [1, 1, 1], "children": []}})"},
        {"object Arena/#1", R"({"cmd": "object", "value": {"name": "Hidden", "tag": "Secret",
            "active": false, "activeInHierarchy": false, "position": [0, 0, 0], "rotation": [0, 0, 0],
            "scale": [1, 1, 1], "children": []}})"},
        {"object Arena", R"({"cmd": "object", "value": {"name": "Arena", "tag": "Level",
            "active": true, "activeInHierarchy": true, "position": [0, 0, 0], "rotation": [0, 0, 0],
            "scale": [1, 1, 1], "children": ["Spawn", "Hidden", "Pillar"]}})"},
        {"children Arena", R"({"cmd": "children", "value": [{"name": "Spawn", "active": true},
            {"name": "Hidden", "active": false}, {"name": "Pillar", "active": true}]})"},
        {"get Arena/Hidden Probe count", R"({"cmd": "get", "value": 7})"},
        {"time", R"({"cmd": "time", "value": {"time": 0, "timeScale": 1, "frame": 0}})"},
        {"frames 3", R"({"cmd": "frames", "ok": true})"},
        {"log", R"({"cmd": "log", "value": []})"},
    });

    // Failures answer an error and the session goes on.
    const json missing = console.run("get Arena/Nobody Probe count");
    // A failed command still names itself, and carries error in place of value.
    EXPECT_EQ(missing["cmd"], "get");
    ASSERT_TRUE(missing.contains("error"));
    EXPECT_NE(missing["error"].get<std::string>().find("Arena/Nobody"), std::string::npos) << missing;
    EXPECT_FALSE(missing.contains("value"));
    EXPECT_TRUE(console.failed());

    // A scene that cannot be loaded is reported twice: in the answer, and as a line in the log.
    const json badLoad = console.run("load-additive NoSuchScene");
    EXPECT_NE(badLoad.value("error", "").find("NoSuchScene"), std::string::npos) << badLoad;
    const json log = console.run("log");
    // Exactly one line, because the log was empty when last read and the failed get before this
    // load added nothing to it.
    ASSERT_EQ(log["value"].size(), 1u) << log;
    EXPECT_NE(log["value"][0].get<std::string>().find("NoSuchScene"), std::string::npos) << log;
    EXPECT_EQ(console.run("log"), json::parse(R"({"cmd": "log", "value": []})")) << "log gives each line once";

    // Neither failure moved the clock: the three frames from the session above still stand, 3/60
    // or 0.05 seconds.
    const json time = console.run("time");
    EXPECT_EQ(time["value"]["frame"], 3);
    EXPECT_NEAR(time["value"]["time"].get<double>(), 3.0 / 60.0, 1e-6);
    // The get and the load-additive are the two failures; commands that merely report, such as log
    // and time, add none.
    EXPECT_EQ(console.failures(), 2u);
}

TEST(ScriptConsole, ErrorsNameWhatIsMissing) {
    ScriptConsole console;
    ASSERT_EQ(console.run("load TestScene")["ok"], true);
    // Each line must be refused with a message that helps find the mistake: either the word that
    // was wrong or the placeholder of the argument at fault, such as N or DT.
    struct Case {
        const char* line;
        const char* mentions;   ///< A word the message must contain.
    };
    // Some values sit just outside a range: 4294967296 is one more than an unsigned 32-bit seed
    // can hold, and frame-time 0 would not advance at all.
    const Case cases[] = {
        {"no-such-command", "no-such-command"},
        {"get Nobody Probe count", "Nobody"},
        {"get Arena Probe count", "Probe"},                        // Arena has no Probe
        {"get Console Probe nope", "nope"},
        {"get Console Probe", "FIELD"},
        {"set Console Probe count \"seven\"", "count"},
        {"set Console Probe count", "JSON"},
        {"set Console Probe count {oops", "JSON"},
        {"set Console Probe target \"Arena/Nobody\"", "Nobody"},
        {"call Console Probe Nope", "Nope"},
        {"call Console Probe Add", "Add"},                         // needs its argument
        {"call Console Probe Poke 1", "Poke"},                     // takes none
        {"call Console Probe Add \"x\"", "Add"},
        {"frames", "N"},
        {"frames two", "two"},
        {"frames -1", "N"},
        {"frames 1 2", "2"},
        {"seconds -0.5", "S"},
        {"frame-time 0", "DT"},
        {"time-scale -1", "S"},
        {"seed -1", "N"},
        {"seed 4294967296", "N"},
        {"axis Horizontal", "VALUE"},
        {"axis Horizontal 1.5", "VALUE"},
        {"key-down NoSuchKey", "NoSuchKey"},
        {"unload NotLoaded", "NotLoaded"},
        {"load ../scenes/TestScene", "../scenes/TestScene"},       // names never reach outside content/
        {"object \"Arena", "unterminated"},
    };
    for (const Case& c : cases) {
        const json answer = console.run(c.line);
        ASSERT_TRUE(answer.contains("error")) << c.line << " answered " << answer;
        // Just cmd and error, with no value beside them.
        EXPECT_EQ(answer.size(), 2u) << answer;
        EXPECT_NE(answer["error"].get<std::string>().find(c.mentions), std::string::npos)
            << c.line << " answered " << answer;
    }
    // One failure for each row, so a line that was refused but not counted, or counted twice,
    // shows up here.
    EXPECT_EQ(console.failures(), std::size(cases));
    // The failures changed nothing.
    EXPECT_EQ(console.run("get Console Probe count")["value"], 0);
    // The refused set to Arena/Nobody must leave the old target in place rather than clear it.
    EXPECT_EQ(console.run("get Console Probe target")["value"], "Arena/Spawn");
    EXPECT_EQ(console.run("time")["value"]["frame"], 0);
}

TEST(ScriptConsole, LinesThatWouldHangOrExhaustTheConsoleAreRefusedBriefly) {
    ScriptConsole console;
    ASSERT_EQ(console.run("load TestScene")["ok"], true);
    // Sixty thousand arrays, one inside the other. It is well-formed JSON, so only a limit on
    // depth can turn it down.
    const std::string deep = std::string(60000, '[') + std::string(60000, ']');
    // The opposite shape: 200001 empty objects side by side. Depth is no reason to refuse it, so
    // it is parsed and then rejected as no value for count.
    std::string wideObjects = "[";
    for (int i = 0; i < 200000; ++i) wideObjects += "{},";
    wideObjects += "{}]";
    // One byte over the limit for a text, not counting the quotes around it.
    const std::string longText = "\"" + std::string(ScriptConsole::kMaxTextBytes + 1, 'x') + "\"";
    struct Case {
        // Owns its text, unlike the tables of the other tests, because several of these lines are
        // put together at run time.
        std::string line;
        const char* mentions;
    };
    const Case cases[] = {
        {"frame-time 1e6", "DT"},                      // a frame of a million seconds: fifty million fixed steps
        {"frame-time 3.4e38", "DT"},
        {"frame-time 0.5", "DT"},                      // longer than the desktop loop ever hands the engine
        {"time-scale 3.4e38", "S"},
        {"time-scale 1000", "S"},
        {"time-scale nan", "S"},
        {"frames 9223372036854775807", "N"},
        {"frames 10000001", "N"},
        {"seconds 1e300", "S"},
        {"set Console Probe count " + deep, "nests deeper"},
        {"call Console Probe Add " + deep, "nests deeper"},
        {"pref-set Deep " + deep, "nests deeper"},
        {"pref-set Deep [" + std::string(5000, '1') + ",", "not valid JSON"},
        {"set Console Probe count " + wideObjects, "count"},   // many small objects: parsed in linear time
        {"pref-set Long " + longText, "longer than"},
        {std::string(ScriptConsole::kMaxLineBytes + 1, 'z'), "longer than"},
        {std::string(100000, 'q'), "unknown command"},
    };
    for (const Case& c : cases) {
        const json answer = console.run(c.line);
        // Messages are cut short here as well, or a failing case would print a line of many
        // thousand characters.
        ASSERT_TRUE(answer.contains("error")) << c.line.substr(0, 60) << " answered " << answer.dump().substr(0, 200);
        EXPECT_NE(answer["error"].get<std::string>().find(c.mentions), std::string::npos) << answer.dump().substr(0, 300);
        // The answer never echoes the line back whole.
        EXPECT_LT(answer.dump().size(), 400u) << c.line.substr(0, 60);
    }
    EXPECT_EQ(console.failures(), std::size(cases));
    // The refused frames and seconds lines did not run even a part of what they asked for.
    EXPECT_EQ(console.run("time")["value"]["frame"], 0);
    // The largest accepted values still run: each frame stays a bounded number of fixed steps.
    EXPECT_EQ(console.run("frame-time 0.1")["ok"], true);
    EXPECT_EQ(console.run("time-scale 100")["ok"], true);
    EXPECT_EQ(console.run("frames 2")["ok"], true);
    // Two frames of 0.1 seconds at a scale of 100 make 2 * 0.1 * 100 = 20 seconds of game time.
    EXPECT_NEAR(console.run("time")["value"]["time"].get<double>(), 20.0, 1e-3);
}

TEST(ScriptConsole, PathsTakeNamesIndexesAndQuotedWords) {
    ScriptConsole console;
    ASSERT_EQ(console.run("load TestScene")["ok"], true);
    // Four spellings of the same object. Indexes count from 0, so #0/#0 is the first root, Arena,
    // and its first child, Spawn.
    const char* toSpawn[] = {"Arena/Spawn", "Arena/#0", "#0/#0", "\"Arena/Spawn\""};
    for (const char* path : toSpawn) {
        EXPECT_EQ(console.run(std::string("call ") + path + " Probe Label")["value"], "spawn") << path;
    }
    EXPECT_EQ(console.run("get #1 Probe label")["value"], "console") << "#i first picks among the roots";
    // Arena has three children, #0 to #2, so #3 is one past the end and must answer an error.
    EXPECT_TRUE(console.run("get Arena/#3 Probe label").contains("error"));
    EXPECT_TRUE(console.run("get Spawn Probe label").contains("error")) << "paths start at a root";
}

TEST(ScriptConsole, ScenesLoadReplaceAndUnload) {
    ScriptConsole console;
    // With two copies loaded, Add 2 changes a single Console. The replacing load then drops both
    // copies, so the count is back at 0, and one unload is enough to leave no Spawn to find.
    expectAnswers(console, {
        {"load TestScene", R"({"cmd": "load", "ok": true})"},
        {"load-additive TestScene", R"({"cmd": "load-additive", "ok": true})"},
        {"call Console Probe Add 2", R"({"cmd": "call", "value": 2})"},
        {"load TestScene", R"({"cmd": "load", "ok": true})"},
        // A replacing load leaves one fresh copy.
        {"get Console Probe count", R"({"cmd": "get", "value": 0})"},
        {"unload TestScene", R"({"cmd": "unload", "ok": true})"},
        {"find Spawn", R"({"cmd": "find", "value": null})"},
    });
    // The list may hold scenes besides the loaded ones, so the test looks for the name instead of
    // expecting an empty list.
    const json scenes = console.run("scenes");
    for (const json& s : scenes["value"]) EXPECT_NE(s["name"], "TestScene") << scenes;
}

TEST(ScriptConsole, FramesAndSecondsAdvanceByTheFrameTime) {
    struct Case {
        std::vector<const char*> lines;
        int frames;
        double time;
    };
    // seconds is turned into whole frames, rounded up: 0.25 seconds at 0.1 a frame is 2.5 frames,
    // so 3 run and the time is 0.3. The time scale does not enter into it: 2 seconds at scale 0
    // are still 2 * 60 = 120 frames.
    const Case cases[] = {
        {{"frames 60"}, 60, 1.0},
        {{"seconds 1"}, 60, 1.0},
        {{"seconds 0"}, 0, 0.0},
        {{"seconds 0.001"}, 1, 1.0 / 60.0},                       // a part of a frame is a whole frame
        {{"frame-time 0.1", "seconds 0.25"}, 3, 0.3},
        {{"frame-time 0.05", "frames 4"}, 4, 0.2},
        {{"time-scale 0", "seconds 2"}, 120, 0.0},                // game time stands still, frames go on
        {{"time-scale 0.5", "frames 60"}, 60, 0.5},
    };
    for (const Case& c : cases) {
        // A new console for each case, so that frame and time start from 0 and no frame time or
        // scale carries over.
        ScriptConsole console;
        std::string script;
        for (const char* line : c.lines) {
            script += std::string(line) + "; ";
            ASSERT_EQ(console.run(line)["ok"], true) << line;
        }
        const json t = console.run("time")["value"];
        EXPECT_EQ(t["frame"], c.frames) << script;
        // The time is a sum of many frame steps, so it is compared with a small tolerance, while
        // the frame count must be exact.
        EXPECT_NEAR(t["time"].get<double>(), c.time, 1e-5) << script;
    }
}

TEST(ScriptConsole, InputTakesEffectFromTheNextFrame) {
    ScriptConsole console;
    // Reads the input system inside the console's engine directly, to see what the game's
    // behaviours would see in each frame.
    engine::Input& input = console.engine().system<engine::Input>();
    ASSERT_EQ(console.run("axis Horizontal -0.5")["ok"], true);
    ASSERT_EQ(console.run("key-down Space")["ok"], true);
    ASSERT_EQ(console.run("key-down 97")["ok"], true);
    // The commands are accepted but held back, so nothing has changed before a frame runs.
    EXPECT_EQ(input.getAxis("Horizontal"), 0.0f);
    EXPECT_FALSE(input.getKey(engine::Key::Space));

    console.run("frames 1");
    EXPECT_EQ(input.getAxis("Horizontal"), -0.5f);
    EXPECT_TRUE(input.getKeyDown(engine::Key::Space));
    // The key was given as the number 97 instead of a name, and both ways end at the same key.
    EXPECT_TRUE(input.getKeyDown(engine::Key::A));

    console.run("frames 1");
    // getKeyDown holds for the one frame in which the key went down, and getKey for as long as it
    // is held.
    EXPECT_FALSE(input.getKeyDown(engine::Key::Space));
    EXPECT_TRUE(input.getKey(engine::Key::Space));
    ASSERT_EQ(console.run("key-up Space")["ok"], true);
    // A release waits for the next frame just as a press does, so the key still counts as held
    // here.
    EXPECT_TRUE(input.getKey(engine::Key::Space));

    console.run("frames 1");
    EXPECT_TRUE(input.getKeyUp(engine::Key::Space));
    EXPECT_FALSE(input.getKey(engine::Key::Space));
    // Releasing Space leaves the other key alone: A stays held until it gets a key-up of its own.
    EXPECT_TRUE(input.getKey(engine::Key::A));
    EXPECT_EQ(input.getAxis("Horizontal"), -0.5f) << "an axis holds its value";
}

TEST(ScriptConsole, SeedMakesDrawsRepeat) {
    ScriptConsole console;
    ASSERT_EQ(console.run("seed 12345")["ok"], true);
    // Each draw moves the generator on, so the second round has to draw in the same order, value
    // before range, to get the same numbers.
    const float first = console.engine().random().value();
    const int second = console.engine().random().range(0, 1000000);
    ASSERT_EQ(console.run("seed 12345")["ok"], true);
    EXPECT_EQ(console.engine().random().value(), first);
    EXPECT_EQ(console.engine().random().range(0, 1000000), second);
    // Answers the seed that was set, even after two draws have been made from it.
    EXPECT_EQ(console.engine().random().seed(), 12345u);
}

namespace {

TEST(ScriptConsole, TheWeaponKeysOfTheDesktopDriveLevel1ByName) {
    ScriptConsole console;
    ASSERT_EQ(console.run("load Level1")["ok"], true);
    ASSERT_EQ(console.run("frames 2")["ok"], true);
    // Holds the key for one frame and releases it for another, since input counts only from the
    // next frame; without the second frame, a later press might not register as new. Answers the
    // weapon held afterwards.
    auto press = [&](const std::string& key) {
        EXPECT_EQ(console.run("key-down " + key)["ok"], true) << key;
        console.run("frames 1");
        EXPECT_EQ(console.run("key-up " + key)["ok"], true) << key;
        console.run("frames 1");
        return console.run("get Character/BulletSpawn gunScript weaponType")["value"];
    };
    // Level1 starts with the pistol and three grenades, every other kind locked.
    EXPECT_EQ(press("Alpha8"), "Granade");
    // The grenade was chosen just before, so an unchanged answer shows that the key was refused.
    EXPECT_EQ(press("Alpha2"), "Granade") << "the locked rapid fire refuses its key";
    EXPECT_EQ(press("Alpha1"), "Pistol");
    EXPECT_EQ(press("Q"), "Granade") << "left of the pistol: past the locked kinds to the grenade";
    // E steps the other way from Q and so comes back to the pistol.
    EXPECT_EQ(press("E"), "Pistol");
}

}  // namespace
