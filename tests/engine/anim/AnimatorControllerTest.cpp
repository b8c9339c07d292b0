/*
 * Feeds controller definitions to the loader and checks the result, first from JSON written inside
 * the tests, then from fixture folders on disk. AnimatorController::fromJson gives back either a
 * controller or null with the reason in an error string, so the tests print that string when a
 * load fails unexpectedly. One accepted definition lists its events and transitions out of order,
 * which makes the loader's sorting visible; the refused ones are patches merged into a shared
 * base. The folder tests put controllers into an engine's AssetRegistry and look them up by name,
 * which also shows how good and broken files in one folder affect each other.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimTypes.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/data/AssetRegistry.h"

using namespace engine;
using nlohmann::json;

namespace {
// HORDE_TEST_FIXTURES has to convert to a string. Callers append parts such as "/animators", so it
// needs no slash at its end.
std::string fixtures() { return HORDE_TEST_FIXTURES; }
}  // namespace

// Besides the values read, this covers defaults for omitted keys and the two lists whose loaded
// order differs from the file: events within a state, and transitions.
TEST(AnimatorControllerJson, ReadsParametersStatesAndTransitionsInOrder) {
    std::string error;
    auto c = AnimatorController::fromJson(json::parse(R"({
      "type": "AnimatorController", "name": "Hero", "defaultState": "Idle",
      "parameters": [ {"name": "Speed", "type": "float", "default": 0.5}, {"name": "Weapon", "type": "int", "default": 2},
                      {"name": "Dead", "type": "bool", "default": true}, {"name": "Granade", "type": "trigger"} ],
      "states": [ {"name": "Throw", "duration": 0.8, "speed": 2,
                   "events": [ {"time": 0.9, "op": "GranadeThrow"}, {"time": 0.1, "op": "WeaponChange", "arg": 9999} ]},
                  {"name": "Idle", "loop": true} ],
      "transitions": [
        {"from": "Throw", "to": "Idle", "exitTime": 0.95, "duration": 0.1, "canInterrupt": true},
        {"from": "any state", "to": "Throw", "canTransitionToSelf": true, "conditions": [ {"param": "Granade", "mode": "if"} ]}
      ]
    })"), error);
    // Stops the test on null, since the lines below dereference c.
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->name(), "Hero");
    ASSERT_EQ(c->parameters().size(), 4u);
    EXPECT_FLOAT_EQ(c->parameters()[0].defaultFloat, 0.5f);
    EXPECT_EQ(c->parameters()[1].defaultInt, 2);
    EXPECT_TRUE(c->parameters()[2].defaultBool);
    EXPECT_EQ(c->parameters()[3].kind, AnimatorParameterKind::Trigger);
    // The name in defaultState is resolved to a position in states(). Idle is listed second, after
    // Throw, hence 1.
    EXPECT_EQ(c->defaultStateIndex(), 1);

    const AnimatorState& t = c->states()[0];
    EXPECT_FLOAT_EQ(t.duration, 0.8f);
    EXPECT_FLOAT_EQ(t.speed, 2.0f);
    // Throw has no loop key, so this is the default value.
    EXPECT_FALSE(t.loop);
    ASSERT_EQ(t.events.size(), 2u);
    // Throw lists 0.9 before 0.1. After sorting, WeaponChange at 0.1 has index 0 and GranadeThrow
    // at 0.9 has index 1.
    EXPECT_EQ(t.events[0].op, "WeaponChange") << "events are sorted by time";
    EXPECT_EQ(t.events[0].arg.toInt(), 9999);
    // GranadeThrow gives no arg, and that stays distinct from an argument of 0.
    EXPECT_TRUE(t.events[1].arg.isNone());

    ASSERT_EQ(c->transitions().size(), 2u);
    // The file gives Throw to Idle first and the any-state entry second. Loading swaps them, so an
    // index into transitions() is not a position in the file.
    EXPECT_EQ(c->transitions()[0].from, AnimatorTransition::kAnyState) << "any-state transitions are tried first";
    EXPECT_TRUE(c->transitions()[0].canTransitionToSelf);
    const AnimatorTransition& back = c->transitions()[1];
    // Having an exitTime is recorded in a flag of its own, apart from the value. It is also what
    // lets this transition load with an empty condition list.
    EXPECT_TRUE(back.hasExitTime);
    EXPECT_FLOAT_EQ(back.exitTime, 0.95f);
    EXPECT_FLOAT_EQ(back.duration, 0.1f);
    EXPECT_TRUE(back.canInterrupt);
    EXPECT_TRUE(back.conditions.empty());
}

// Table of definitions that must be refused. The messages carry the path to the bad value with
// list positions counted from 0, so states[0].curves[0].keys[1].time means the second key of the
// first curve.
TEST(AnimatorControllerJson, BrokenDefinitionsNameTheField) {
    // The base has to be valid by itself, or a case could be refused for a reason its patch did
    // not bring. Its trigger Attack and float Speed are there for the condition cases to refer to.
    const char* base = R"({"name": "Z", "parameters": [ {"name": "Attack", "type": "trigger"}, {"name": "Speed", "type": "float"} ],
                           "states": [ {"name": "Idle"} ]})";
    // The message is a fragment that the error must contain, not the full text. The first case
    // spells out the "AnimatorController 'Z': " prefix; the others start at the field path or
    // later.
    struct Case { const char* patch; const char* message; };
    // Each patch is merged into the base definition.
    const Case cases[] = {
        {R"({"colour": 1})", "AnimatorController 'Z': colour: unknown key"},
        {R"({"type": "Material"})", "type: is \"Material\", expected \"AnimatorController\""},
        {R"({"states": []})", "states: must list at least one state"},
        {R"({"states": [ {"name": "Idle", "duration": 0} ]})", "states[0].duration: must be greater than 0"},
        {R"({"states": [ {"name": "Idle"}, {"name": "Idle"} ]})", "states[1].name: \"Idle\" is defined twice"},
        {R"({"states": [ {"name": "any state"} ]})", "states[0].name: \"any state\" is reserved"},
        {R"({"states": [ {"name": "Idle", "events": [ {"time": 1.5, "op": "Hit"} ]} ]})", "states[0].events[0].time: must lie in [0, 1]"},
        {R"({"states": [ {"name": "Idle", "events": [ {"time": 0.5} ]} ]})", "states[0].events[0].op: is required"},
        {R"({"defaultState": "Run"})", "defaultState: no state named \"Run\""},
        {R"({"parameters": [ {"name": "Attack", "type": "trigger", "default": true} ]})", "parameters[0].default: a trigger has no default"},
        {R"({"parameters": [ {"name": "Health", "type": "int", "default": 0.5} ]})", "parameters[0].default: must be a whole number"},
        {R"({"parameters": [ {"name": "Health", "type": "integer"} ]})", "parameters[0].type: is \"integer\""},
        {R"({"transitions": [ {"from": "Idle", "to": "Run", "exitTime": 1} ]})", "transitions[0].to: no state named \"Run\""},
        {R"({"transitions": [ {"from": "Idle", "to": "Idle"} ]})", "transitions[0].conditions: a transition needs conditions or an exitTime"},
        {R"({"transitions": [ {"from": "Idle", "to": "Idle", "conditions": [ {"param": "Atack", "mode": "if"} ]} ]})",
         "transitions[0].conditions[0].param: no parameter named \"Atack\""},
        {R"({"transitions": [ {"from": "Idle", "to": "Idle", "conditions": [ {"param": "Attack", "mode": "ifNot"} ]} ]})",
         "a trigger can only be tested with \"if\""},
        {R"({"transitions": [ {"from": "Idle", "to": "Idle", "conditions": [ {"param": "Speed", "mode": "if"} ]} ]})",
         "\"if\" needs a bool or trigger parameter"},
        {R"({"transitions": [ {"from": "Idle", "to": "Idle", "conditions": [ {"param": "Speed", "mode": "equals", "threshold": 1} ]} ]})",
         "\"equals\" needs an int parameter"},
        {R"({"transitions": [ {"from": "Idle", "to": "Idle", "conditions": [ {"param": "Speed", "mode": "greater"} ]} ]})",
         "transitions[0].conditions[0].threshold: is required"},
        {R"({"transitions": [ {"from": "Idle", "to": "Idle", "canTransitionToSelf": true, "exitTime": 1} ]})",
         "canTransitionToSelf: only applies to transitions from \"any state\""},
        {R"({"states": [ {"name": "Idle", "curves": [ {"component": "Text", "field": "color", "keys": []} ]} ]})",
         "states[0].curves[0].keys: must list at least one key"},
        {R"({"states": [ {"name": "Idle", "curves": [ {"field": "color", "keys": [ {"time": 0, "value": 1} ]} ]} ]})",
         "states[0].curves[0].component: is required"},
        {R"({"states": [ {"name": "Idle", "curves": [ {"component": "Text", "field": "color", "keys": [ {"time": 2, "value": 1} ]} ]} ]})",
         "states[0].curves[0].keys[0].time: must lie in [0, 1]"},
        {R"({"states": [ {"name": "Idle", "curves": [ {"component": "Text", "field": "color",
             "keys": [ {"time": 0.5, "value": 1}, {"time": 0.2, "value": 0} ]} ]} ]})",
         "states[0].curves[0].keys[1].time: must not be earlier than the key before"},
        {R"({"states": [ {"name": "Idle", "curves": [ {"component": "Text", "field": "color",
             "keys": [ {"time": 0, "value": [1, 1, 1, 1]}, {"time": 1, "value": [1, 1, 1]} ]} ]} ]})",
         "states[0].curves[0].keys[1].value: has 3 numbers; the first key has 4"},
        {R"({"states": [ {"name": "Idle", "curves": [ {"component": "Text", "field": "color", "keys": [ {"time": 0, "value": "red"} ]} ]} ]})",
         "states[0].curves[0].keys[0].value: must be a number or a list of 2 to 4 numbers"},
        {R"({"states": [ {"name": "Idle", "curves": [ {"component": "Transform", "field": "localRotation",
             "keys": [ {"time": 0, "value": [0, 0, 0]} ]} ]} ]})",
         "states[0].curves[0].field: is \"localRotation\"; a Transform curve drives localPosition or localScale"},
        {R"({"states": [ {"name": "Idle", "curves": [ {"component": "Transform", "field": "localScale",
             "keys": [ {"time": 0, "value": 1} ]} ]} ]})",
         "a Transform curve needs 3 numbers in each value"},
        {R"({"states": [ {"name": "Idle", "curves": [ {"component": "Text", "field": "color", "keys": [ {"time": 0, "value": 1} ], "ease": 1} ]} ]})",
         "states[0].curves[0].ease: unknown key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patch);
        // Parsed anew for each case because merge_patch changes its target in place; otherwise one
        // patch would leak into the next case.
        json def = json::parse(base);
        // A merge patch combines objects key by key but replaces arrays whole. A patch with
        // "states" therefore drops the base's Idle, which is why those patches name their states
        // again, while one with "transitions" keeps the base's states and parameters.
        def.merge_patch(json::parse(c.patch));
        std::string error;
        // Both halves of the contract are checked: no controller comes back, and the error says
        // where the fault is.
        EXPECT_EQ(AnimatorController::fromJson(def, error), nullptr);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Three curves cover the cases of sampling: two keys apart in time, a single key, and two keys at
// the same time.
TEST(AnimatorControllerJson, ACurveSamplesLinearlyBetweenItsKeysAndHoldsOutsideThem) {
    std::string error;
    auto c = AnimatorController::fromJson(json::parse(R"({
      "states": [ {"name": "Grow", "curves": [
        {"path": "Model", "component": "Transform", "field": "localScale",
         "keys": [ {"time": 0.25, "value": [0, 0, 0]}, {"time": 0.75, "value": [2, 4, 6]} ]},
        {"component": "Text", "field": "color", "keys": [ {"time": 0, "value": [1, 1, 1, 0.5]} ]},
        {"component": "Light", "field": "range", "keys": [ {"time": 0.5, "value": 3}, {"time": 0.5, "value": 9} ]} ]} ]
    })"), error);
    ASSERT_TRUE(c) << error;
    const auto& curves = c->states()[0].curves;
    ASSERT_EQ(curves.size(), 3u);
    EXPECT_EQ(curves[0].path, "Model");
    // The width is the count of numbers in a key's value: 3 for [0, 0, 0], and 4 for the color
    // curve below.
    EXPECT_EQ(curves[0].width, 3);
    EXPECT_EQ(curves[1].path, "") << "the animated object itself";
    EXPECT_EQ(curves[1].width, 4);
    // Samples come back as a vec4 whatever the curve's width, with the components beyond the width
    // expected to be 0.
    struct Case { int curve; float t; glm::vec4 value; };
    const Case cases[] = {
        {0, 0.0f, {0, 0, 0, 0}},   {0, 0.25f, {0, 0, 0, 0}}, {0, 0.5f, {1, 2, 3, 0}},
        {0, 0.75f, {2, 4, 6, 0}},  {0, 1.0f, {2, 4, 6, 0}},  {1, 0.6f, {1, 1, 1, 0.5f}},
        {2, 0.4f, {3, 0, 0, 0}},   {2, 0.5f, {3, 0, 0, 0}},  {2, 0.6f, {9, 0, 0, 0}},   // a step at 0.5
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.curve) + " at " + std::to_string(k.t));
        // For curve 0 at 0.5 the blend is (0.5 - 0.25) / (0.75 - 0.25) = 0.5, so halfway from [0,
        // 0, 0] to [2, 4, 6] gives [1, 2, 3]. Curve 2 has keys 3 and 9 both at 0.5: the sample at
        // exactly 0.5 is still 3, and later ones are 9.
        const glm::vec4 v = curves[static_cast<std::size_t>(k.curve)].sample(k.t);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v[i], k.value[i]);
    }
}

// Three folders, three outcomes: one that loads, one with a broken file, and one that does not
// exist.
TEST(AnimatorControllerFiles, FolderLoadsIntoTheRegistryAndABrokenFileIsNamed) {
    Engine e;
    std::string error;
    ASSERT_TRUE(loadAnimatorControllers(AssetRegistry::of(e), fixtures() + "/animators", error)) << error;
    AnimatorController* zombie = AssetRegistry::of(e).get<AnimatorController>("Zombie");
    ASSERT_NE(zombie, nullptr) << "named after the file when the definition gives no name";
    // A non-negative index counts as found.
    EXPECT_GE(zombie->stateIndex("Attack"), 0);

    EXPECT_FALSE(loadAnimatorControllers(AssetRegistry::of(e), fixtures() + "/broken", error));
    EXPECT_NE(error.find("broken/Trailing.json"), std::string::npos) << error;
    // The return value alone decides here; error is shared with the failed load above and is not
    // inspected.
    EXPECT_TRUE(loadAnimatorControllers(AssetRegistry::of(e), fixtures() + "/none", error)) << "a missing folder holds nothing";
}

// Loading must carry on past a broken file. If it stopped at the first failure, Zombie.json would
// never be reached, because it sorts last.
TEST(AnimatorControllerFiles, ABrokenFileCostsOnlyItsOwnController) {
    // Huge.json holds a number beyond a double, UpgradeText.json is cut short; both sort before Zombie.json.
    Engine e;
    std::string error;
    EXPECT_FALSE(loadAnimatorControllers(AssetRegistry::of(e), fixtures() + "/mixed", error));
    // The call as a whole reports failure, yet the good controller is registered, so false does
    // not mean that nothing was loaded.
    EXPECT_NE(AssetRegistry::of(e).get<AnimatorController>("Zombie"), nullptr) << error;
    for (const char* bad : {"mixed/Huge.json", "mixed/UpgradeText.json"}) {
        const std::size_t at = error.find(bad);
        EXPECT_NE(at, std::string::npos) << error;
        // Searches again from just past the first match. If there was none, npos + 1 wraps to 0
        // and the search finds nothing again, so a missing name fails the check above but not this
        // one.
        EXPECT_EQ(error.find(bad, at + 1), std::string::npos) << "named once: " << error;
    }
    // The error text must not mention the file that loaded.
    EXPECT_EQ(error.find("Zombie"), std::string::npos) << error;
}
