#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimTypes.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/data/AssetRegistry.h"

using namespace engine;
using nlohmann::json;

namespace {
std::string fixtures() { return HORDE_TEST_FIXTURES; }
}  // namespace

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
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->name(), "Hero");
    ASSERT_EQ(c->parameters().size(), 4u);
    EXPECT_FLOAT_EQ(c->parameters()[0].defaultFloat, 0.5f);
    EXPECT_EQ(c->parameters()[1].defaultInt, 2);
    EXPECT_TRUE(c->parameters()[2].defaultBool);
    EXPECT_EQ(c->parameters()[3].kind, AnimatorParameterKind::Trigger);
    EXPECT_EQ(c->defaultStateIndex(), 1);

    const AnimatorState& t = c->states()[0];
    EXPECT_FLOAT_EQ(t.duration, 0.8f);
    EXPECT_FLOAT_EQ(t.speed, 2.0f);
    EXPECT_FALSE(t.loop);
    ASSERT_EQ(t.events.size(), 2u);
    EXPECT_EQ(t.events[0].op, "WeaponChange") << "events are sorted by time";
    EXPECT_EQ(t.events[0].arg.toInt(), 9999);
    EXPECT_TRUE(t.events[1].arg.isNone());

    ASSERT_EQ(c->transitions().size(), 2u);
    EXPECT_EQ(c->transitions()[0].from, AnimatorTransition::kAnyState) << "any-state transitions are tried first";
    EXPECT_TRUE(c->transitions()[0].canTransitionToSelf);
    const AnimatorTransition& back = c->transitions()[1];
    EXPECT_TRUE(back.hasExitTime);
    EXPECT_FLOAT_EQ(back.exitTime, 0.95f);
    EXPECT_FLOAT_EQ(back.duration, 0.1f);
    EXPECT_TRUE(back.canInterrupt);
    EXPECT_TRUE(back.conditions.empty());
}

TEST(AnimatorControllerJson, BrokenDefinitionsNameTheField) {
    const char* base = R"({"name": "Z", "parameters": [ {"name": "Attack", "type": "trigger"}, {"name": "Speed", "type": "float"} ],
                           "states": [ {"name": "Idle"} ]})";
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patch);
        json def = json::parse(base);
        def.merge_patch(json::parse(c.patch));
        std::string error;
        EXPECT_EQ(AnimatorController::fromJson(def, error), nullptr);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(AnimatorControllerFiles, FolderLoadsIntoTheRegistryAndABrokenFileIsNamed) {
    Engine e;
    std::string error;
    ASSERT_TRUE(loadAnimatorControllers(AssetRegistry::of(e), fixtures() + "/animators", error)) << error;
    AnimatorController* zombie = AssetRegistry::of(e).get<AnimatorController>("Zombie");
    ASSERT_NE(zombie, nullptr) << "named after the file when the definition gives no name";
    EXPECT_GE(zombie->stateIndex("Attack"), 0);

    EXPECT_FALSE(loadAnimatorControllers(AssetRegistry::of(e), fixtures() + "/broken", error));
    EXPECT_NE(error.find("broken/Trailing.json"), std::string::npos) << error;
    EXPECT_TRUE(loadAnimatorControllers(AssetRegistry::of(e), fixtures() + "/none", error)) << "a missing folder holds nothing";
}
