/*
 * Plays small controllers on a real engine, frame by frame, and checks which state an Animator is
 * in, how far it has played, and what its events and curves did to a component on the same object.
 * The fixture's make() parses a definition, hands it to the asset registry and loads a scene
 * around it, so it must run before the members it fills are used. Tests then set parameters,
 * advance the engine and compare. The expected times rest on one rule: within a frame the current
 * state first advances and then a transition may be taken, which leaves the new state at time 0
 * until the next frame.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/data/AssetRegistry.h"
#include "tests/support/EngineTest.h"

using namespace engine;

namespace {

// The receiver of animation events: counts calls of its operations.
class EventTarget : public Behaviour {
    // Events and curves refer to this class and its members by text, so the type name and the
    // names given in describe() must match the strings in the JSON definitions.
    HORDE_TYPE(EventTarget)
public:
    // Counts calls of Hit, while total sums the arguments of Add. Two separate counters show which
    // event fired and whether its argument arrived.
    int hits = 0;
    int total = 0;
    float level = 0.0f;              ///< Driven by curves in the tests.
    glm::vec4 tint{1.0f};            ///< Driven by curves in the tests.
    std::string label;               ///< A field no curve can drive.
    void Hit() { ++hits; }
    void Add(int n) { total += n; }
    // Registers what can be reached by name. The label field is registered too, so a curve aimed
    // at it is refused for its type and not because the name is unknown.
    static void describe(Schema<EventTarget>& s) {
        s.inherit<Behaviour>();
        s.field("level", &EventTarget::level).field("tint", &EventTarget::tint).field("label", &EventTarget::label);
        s.op("Hit", &EventTarget::Hit).op("Add", &EventTarget::Add);
    }
};

// Frames of 1/8 s keep normalised times exact in binary.
constexpr float kFrame = 0.125f;

// Builds the scene the tests share and keeps plain pointers into it. The frame length goes to the
// base class, so frames(n) advances n steps of 1/8 s.
class AnimatorFixture : public testsupport::EngineTest {
protected:
    AnimatorFixture() : EngineTest(kFrame) {}

    // These three are null until make() has loaded the scene.
    Animator* anim = nullptr;
    EventTarget* target = nullptr;
    GameObject* object = nullptr;

    /// Loads a scene with one object carrying an Animator (first) and an EventTarget, playing `def`.
    void make(const char* def) {
        std::string error;
        auto c = AnimatorController::fromJson(nlohmann::json::parse(def), error);
        // A fatal assertion leaves make() but not the test that called it, and the pointers would
        // then still be null. Tests that want to stop in that case check HasFatalFailure() after
        // the call.
        ASSERT_TRUE(c) << error;
        // Ownership moves to the registry, and c is empty afterwards. What is kept is the address
        // of the stored asset, cast back from the type that add() returns.
        auto* controller = static_cast<AnimatorController*>(&AssetRegistry::of(engine).add(std::move(c)));
        // The controller pointer is captured by value; the members and def are reached by
        // reference.
        load([&, controller](Scene& s) {
            object = s.createObject("Zombie");
            anim = &object->addComponent<Animator>();
            anim->controller = controller;
            target = &object->addComponent<EventTarget>();
        }, "S");
    }
};

// Shared by several tests. One strike lasts 1 s, or 8 frames: Add(10) at its start, Hit at its
// middle, then back to Idle at exit time 1. The events are listed late one first, so the tests
// also depend on their being sorted. Neither transition has a fade.
const char* kStrike = R"({
  "name": "Strike",
  "parameters": [ {"name": "Attack", "type": "trigger"} ],
  "states": [
    {"name": "Idle", "duration": 1, "loop": true},
    {"name": "Attack", "duration": 1, "events": [ {"time": 0.5, "op": "Hit"}, {"time": 0, "op": "Add", "arg": 10} ]}
  ],
  "transitions": [
    {"from": "Idle", "to": "Attack", "conditions": [ {"param": "Attack", "mode": "if"} ]},
    {"from": "Attack", "to": "Idle", "exitTime": 1}
  ]
})";

}  // namespace

// Follows one strike step by step to pin down the exact frame in which each event fires.
TEST_F(AnimatorFixture, EventCallsItsOperationAtItsTimeAndNotBefore) {
    make(kStrike);
    EXPECT_EQ(anim->currentStateName(), "Idle");
    anim->setTrigger("Attack");
    // Idle advances and then the trigger moves the animator to Attack, which stands at 0. Its
    // event at time 0 therefore waits for the next frame.
    engine.frame(kFrame);
    ASSERT_EQ(anim->currentStateName(), "Attack");
    EXPECT_EQ(target->total, 0) << "the new state has not played yet";

    engine.frame(kFrame);   // 0 -> 0.125: the event at 0 is due on the state's first step
    EXPECT_EQ(target->total, 10);
    frames(2);         // 0.375
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 0.375f);
    EXPECT_EQ(target->hits, 0);
    // The step from 0.375 to 0.5 ends exactly on the event's time, and that counts as reached.
    engine.frame(kFrame);   // 0.5
    EXPECT_EQ(target->hits, 1);
    frames(3);         // 0.875
    EXPECT_EQ(target->hits, 1);
    EXPECT_EQ(target->total, 10) << "the event at 0 fired once";
    // The eighth step of Attack. The exit is taken in the same frame in which the time reaches 1,
    // not one frame later.
    engine.frame(kFrame);   // 1.0: exit time reached
    EXPECT_EQ(anim->currentStateName(), "Idle");
    // Two seconds of Idle, long enough for another strike's events to have shown up.
    frames(16);
    EXPECT_EQ(target->hits, 1) << "events of a state that is no longer played do not fire";
}

// Events of a loop are due once per cycle, however many cycles a single frame covers.
TEST_F(AnimatorFixture, LoopingStateFiresEventsEveryCycleEvenAcrossALongFrame) {
    make(R"({
      "states": [ {"name": "Walk", "duration": 0.5, "loop": true,
                   "events": [ {"time": 0.25, "op": "Hit"}, {"time": 0.75, "op": "Add", "arg": 1} ]} ]
    })");
    frames(8);   // 1 s = 2 cycles, in steps of a quarter cycle
    EXPECT_EQ(target->hits, 2);
    EXPECT_EQ(target->total, 2);
    // After exactly two cycles the position within the clip wraps to 0, while normalizedTime keeps
    // counting whole cycles.
    EXPECT_FLOAT_EQ(anim->clipTime(), 0.0f);
    // The step runs from cycle 2 to cycle 4 and passes 0.25 and 0.75 twice each, so both counters
    // rise by 2. Afterwards 2 s of play over a duration of 0.5 s gives 4.
    engine.frame(1.0f);   // 2 more cycles in one step
    EXPECT_EQ(target->hits, 4);
    EXPECT_EQ(target->total, 4);
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 4.0f);
}

// A trigger stays set until a transition uses it or resetTrigger clears it. Both ways are checked,
// along with one that is set while no transition can take it.
TEST_F(AnimatorFixture, TriggerIsConsumedOnceAndStaysSetUntilThen) {
    make(kStrike);
    anim->setTrigger("Attack");
    anim->setTrigger("Attack");   // setting twice is still one trigger
    engine.frame(kFrame);
    EXPECT_EQ(anim->currentStateName(), "Attack");
    // getBool also reads triggers, which is how the tests see whether one is still waiting.
    EXPECT_FALSE(anim->getBool("Attack")) << "the transition consumed the trigger";
    frames(8);
    EXPECT_EQ(anim->currentStateName(), "Idle");
    frames(8);
    EXPECT_EQ(anim->currentStateName(), "Idle") << "a consumed trigger does not fire the transition again";

    // Set while nothing uses it, it waits: the strike that is playing ends, then the next one starts.
    anim->setTrigger("Attack");
    engine.frame(kFrame);
    frames(2);
    // Attack stands at 0.25 here. No transition that leaves Attack tests the trigger, so it stays
    // set for the rest of the strike.
    anim->setTrigger("Attack");
    frames(4);
    EXPECT_TRUE(anim->getBool("Attack"));
    EXPECT_EQ(anim->currentStateName(), "Attack");
    frames(2);   // the first strike ends at 1.0 and returns to Idle
    EXPECT_EQ(anim->currentStateName(), "Idle");
    // Returning to Idle used up the previous frame's transition, so the waiting trigger starts the
    // next strike one frame later.
    engine.frame(kFrame);
    EXPECT_EQ(anim->currentStateName(), "Attack");
    EXPECT_FALSE(anim->getBool("Attack"));

    anim->setTrigger("Attack");
    anim->resetTrigger("Attack");
    // Attack ends after 8 frames and Idle plays the other 8. A trigger that had survived the reset
    // would start a strike in frame 9, and the animator would still be in Attack at 0.875.
    frames(16);
    EXPECT_EQ(anim->currentStateName(), "Idle");
}

// Runs a table of parameter values, one frame per row, over the condition modes if, ifNot,
// greater, less, equals and notEqual.
TEST_F(AnimatorFixture, TransitionsOnFloatBoolAndIntConditions) {
    make(R"({
      "parameters": [ {"name": "Speed", "type": "float"}, {"name": "Dead", "type": "bool"},
                      {"name": "Health", "type": "int", "default": 1} ],
      "states": [ {"name": "Idle", "loop": true}, {"name": "Walk", "loop": true}, {"name": "Dead"} ],
      "transitions": [
        {"from": "any state", "to": "Dead", "conditions": [ {"param": "Dead", "mode": "if"} ]},
        {"from": "Idle", "to": "Walk", "conditions": [ {"param": "Speed", "mode": "greater", "threshold": 0.1},
                                                       {"param": "Health", "mode": "notEqual", "threshold": 0} ]},
        {"from": "Walk", "to": "Idle", "conditions": [ {"param": "Speed", "mode": "less", "threshold": 0.1} ]},
        {"from": "Dead", "to": "Idle", "conditions": [ {"param": "Dead", "mode": "ifNot"},
                                                       {"param": "Health", "mode": "equals", "threshold": 1} ]}
      ]
    })");
    // The state and normalised time are those expected after the row's frame. A time of 0 marks a
    // row in which a transition was taken. The rows build on each other, so inserting or moving
    // one shifts the times after it.
    struct Step { float speed; bool dead; int health; const char* state; float time; };
    const Step steps[] = {
        {0.0f, false, 1, "Idle", 0.125f},
        {0.1f, false, 1, "Idle", 0.25f},   // greater is strict
        {0.5f, false, 1, "Walk", 0.0f},
        {0.5f, false, 1, "Walk", 0.125f},
        {0.05f, false, 1, "Idle", 0.0f},
        {0.5f, false, 0, "Idle", 0.125f},  // both conditions must hold
        {0.5f, true, 0, "Dead", 0.0f},
        {0.5f, true, 0, "Dead", 0.125f},   // "any state" does not re-enter the state it leads to
        {0.5f, false, 0, "Dead", 0.25f},
        {0.5f, false, 1, "Idle", 0.0f},
        {0.5f, false, 1, "Walk", 0.0f},    // one transition a frame
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        anim->setFloat("Speed", s.speed);
        anim->setBool("Dead", s.dead);
        anim->setInteger("Health", s.health);
        // Parameters are set before the frame, so they decide that same frame's transition. In the
        // row that leaves Dead, Speed is already 0.5, yet the animator stops in Idle at 0 and
        // moves on to Walk in the next row.
        engine.frame(kFrame);
        EXPECT_EQ(anim->currentStateName(), s.state);
        EXPECT_FLOAT_EQ(anim->normalizedTime(), s.time);
    }
    EXPECT_FLOAT_EQ(anim->getFloat("Speed"), 0.5f);
    EXPECT_EQ(anim->getInteger("Health"), 1);
    // Reading a name the controller does not have gives 0.
    EXPECT_EQ(anim->getInteger("Nope"), 0);
}

// With a time scale of 0 neither time nor events move, but a trigger set meanwhile is kept.
TEST_F(AnimatorFixture, TimeScaleZeroFreezesTheAnimator) {
    make(kStrike);
    anim->setTrigger("Attack");
    engine.frame(kFrame);
    frames(3);   // Attack at 0.375
    engine.time().setTimeScale(0.0f);
    anim->setTrigger("Attack");
    // Twenty frames would carry the strike well past its Hit and its exit if time still ran.
    frames(20);
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 0.375f);
    EXPECT_EQ(target->hits, 0);
    EXPECT_EQ(anim->currentStateName(), "Attack");

    engine.time().setTimeScale(1.0f);
    // One step from 0.375 to 0.5 fires the Hit, so play resumes where it stopped.
    engine.frame(kFrame);
    EXPECT_EQ(target->hits, 1);
    frames(4);   // 1.0: back to Idle, where the waiting trigger starts the next strike
    engine.frame(kFrame);
    EXPECT_EQ(anim->currentStateName(), "Attack");
}

// An animator with unscaledTime set ignores the time scale and advances by the frame's own length.
TEST_F(AnimatorFixture, UnscaledAnimatorPlaysWhileThePausedGameStandsStill) {
    make(kStrike);
    anim->unscaledTime = true;
    engine.time().setTimeScale(0.0f);
    anim->setTrigger("Attack");
    // The first frame enters Attack at 0 and the next four reach 0.5, just far enough for the Hit.
    frames(5);
    EXPECT_EQ(anim->currentStateName(), "Attack");
    EXPECT_EQ(target->hits, 1);
}

// On a loop, exitTime 0.5 means the moments 0.5, 1.5, 2.5 and so on. A condition that becomes true
// between two of them has to wait for the next.
TEST_F(AnimatorFixture, ExitTimeOfALoopingStateIsOfferedOnceACycle) {
    make(R"({
      "parameters": [ {"name": "Go", "type": "bool"} ],
      "states": [ {"name": "Idle", "loop": true}, {"name": "Next", "loop": true} ],
      "transitions": [ {"from": "Idle", "to": "Next", "exitTime": 0.5, "conditions": [ {"param": "Go", "mode": "if"}]} ]
    })");
    frames(5);   // 0.625: the 0.5 mark has passed without the condition
    anim->setBool("Go", true);
    // Go is true during all six frames, from 0.75 to 1.375, but none of them crosses a mark.
    frames(6);   // up to 1.375
    EXPECT_EQ(anim->currentStateName(), "Idle");
    engine.frame(kFrame);   // 1.5
    EXPECT_EQ(anim->currentStateName(), "Next");
}

// The transition to Flinch does not set canInterrupt, so while its fade runs even the any-state
// transition to Dead has to wait.
TEST_F(AnimatorFixture, NonInterruptibleCrossFadeHoldsOffOtherTransitions) {
    make(R"({
      "parameters": [ {"name": "Hurt", "type": "trigger"}, {"name": "Dead", "type": "bool"} ],
      "states": [ {"name": "Idle", "loop": true}, {"name": "Flinch"}, {"name": "Dead"} ],
      "transitions": [
        {"from": "any state", "to": "Dead", "conditions": [ {"param": "Dead", "mode": "if"} ]},
        {"from": "Idle", "to": "Flinch", "duration": 0.5, "conditions": [ {"param": "Hurt", "mode": "if"} ]}
      ]
    })");
    frames(2);
    anim->setTrigger("Hurt");
    engine.frame(kFrame);
    EXPECT_EQ(anim->currentStateName(), "Flinch");
    ASSERT_TRUE(anim->isInTransition());
    EXPECT_EQ(anim->previousStateName(), "Idle");
    // The current state is the target as soon as the fade starts. The weight is the target's share
    // and grows from 0.
    EXPECT_FLOAT_EQ(anim->transitionWeight(), 0.0f);
    anim->setBool("Dead", true);
    frames(3);   // 0.375 s of the 0.5 s fade
    EXPECT_EQ(anim->currentStateName(), "Flinch");
    // 0.375 s of 0.5 s is 0.75.
    EXPECT_FLOAT_EQ(anim->transitionWeight(), 0.75f);
    engine.frame(kFrame);   // the fade ends; the waiting transition may go
    EXPECT_EQ(anim->currentStateName(), "Dead");
    // The transition to Dead has no duration, so no new fade starts when the first one ends.
    EXPECT_FALSE(anim->isInTransition());
}

// By default, switching the object off loses the animator's progress; keepStateOnDisable preserves
// it.
TEST_F(AnimatorFixture, SwitchedOffAnimatorComesBackFromItsDefaults) {
    make(kStrike);
    anim->setTrigger("Attack");
    frames(3);
    ASSERT_EQ(anim->currentStateName(), "Attack");
    object->setActive(false);
    // The animator leaves the system at once, without waiting for a frame.
    EXPECT_EQ(AnimationSystem::get().count(), 0u);
    object->setActive(true);
    // The default state is already current when setActive returns, before a frame has run.
    EXPECT_EQ(anim->currentStateName(), "Idle");
    EXPECT_FALSE(anim->getBool("Attack"));

    anim->keepStateOnDisable = true;
    anim->setTrigger("Attack");
    // One frame enters Attack and one plays it to 0.125. The eight frames spent inactive below
    // must not add to that.
    frames(2);
    object->setActive(false);
    frames(8);
    object->setActive(true);
    EXPECT_EQ(anim->currentStateName(), "Attack");
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 0.125f) << "an inactive animator does not advance";
}

TEST_F(AnimatorFixture, EventOperationThatDeactivatesTheObjectEndsTheStep) {
    // Add on a later component switches the object off; the event after it must not run.
    class Stopper : public Behaviour {
        // Shares the operation name Add with EventTarget. One event calls it on both components,
        // in component order.
        HORDE_TYPE(Stopper)
    public:
        void Add(int) { gameObject().setActive(false); }
        static void describe(Schema<Stopper>& s) { s.inherit<Behaviour>(); s.op("Add", &Stopper::Add); }
    };
    make(R"({ "states": [ {"name": "A", "events": [ {"time": 0.25, "op": "Add", "arg": 1}, {"time": 0.5, "op": "Hit"} ]} ] })");
    // Added after EventTarget, so the target counts its Add before the object is switched off.
    object->addComponent<Stopper>();
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "state kept" : "state reset");
        anim->keepStateOnDisable = keep;
        // Starts the state over so that both events lie ahead again. In the second pass the object
        // is still inactive at this point, left so by the first.
        anim->play("A");
        target->total = target->hits = 0;
        object->setActive(true);
        // One step covers both events, 0.25 and 0.5. The Add at 0.25 ends the step, so the Hit
        // that was also due must not run.
        engine.frame(0.75f);
        EXPECT_EQ(target->total, 1);
        EXPECT_FALSE(object->activeSelf());
        EXPECT_EQ(target->hits, 0);
    }
}

// A curve finds its object by a path below the animated one, such as Body/Model, or targets the
// animated object itself when it has no path. The parts below check writing, holding, handing over
// to another state and starting again.
TEST_F(AnimatorFixture, CurvesDriveAChildsTransformAndAComponentsFieldsFromEveryEntryOfTheState) {
    // A placed barrier: its model grows from nothing each time the object is switched on.
    make(R"({ "defaultState": "Grow",
              "parameters": [ {"name": "Fade", "type": "trigger"} ],
              "states": [
                {"name": "Grow", "duration": 1.0, "curves": [
                  {"path": "Body/Model", "component": "Transform", "field": "localScale",
                   "keys": [ {"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [2, 4, 8]} ]},
                  {"component": "EventTarget", "field": "level", "keys": [ {"time": 0, "value": 0}, {"time": 1, "value": 1} ]} ]},
                {"name": "Faded", "duration": 1.0, "curves": [
                  {"component": "EventTarget", "field": "tint", "keys": [ {"time": 0, "value": [1, 1, 1, 0]} ]} ]} ],
              "transitions": [ {"from": "Grow", "to": "Faded", "conditions": [ {"param": "Fade", "mode": "if"} ]} ] })");
    ASSERT_FALSE(HasFatalFailure());
    // Body and Model are created after the scene has loaded but before the first frame, and the
    // path must still resolve in that frame.
    GameObject* body = engine.scenes().activeScene()->createObject("Body", &object->transform());
    GameObject* model = engine.scenes().activeScene()->createObject("Model", &body->transform());
    // A starting scale unlike any curve value, so a curve that never wrote would be noticed.
    model->transform().setLocalScale({5, 5, 5});
    frames(1);   // [0, 0.125]
    // At 0.125 the scale is an eighth of [2, 4, 8]. These values are exact in binary, so comparing
    // with == works.
    EXPECT_EQ(model->transform().localScale(), glm::vec3(0.25f, 0.5f, 1.0f));
    EXPECT_FLOAT_EQ(target->level, 0.125f);
    // Eleven frames make 1.375 s, past the end of a state that does not loop.
    frames(10);
    EXPECT_EQ(model->transform().localScale(), glm::vec3(2, 4, 8)) << "held at its last key";
    EXPECT_FLOAT_EQ(target->level, 1.0f);

    // The state owns the value while it is current, held or not: a change made since is put back.
    model->transform().setLocalScale({0, 0, 0});
    frames(1);
    EXPECT_EQ(model->transform().localScale(), glm::vec3(2, 4, 8));

    // Another state's curves take over from the frame it is entered; the grow curves let go.
    anim->setTrigger("Fade");
    // The trigger is taken in this frame and the new state's curve is already written in it, at
    // time 0.
    frames(1);
    EXPECT_EQ(anim->currentStateName(), "Faded");
    EXPECT_FLOAT_EQ(target->tint.a, 0.0f);
    // Faded has no curve for level, so a value set from outside stays.
    target->level = 7.0f;
    frames(1);
    EXPECT_FLOAT_EQ(target->level, 7.0f);

    // Switched off and on, the object plays its default state from the start again.
    object->setActive(false);
    object->setActive(true);
    frames(1);
    EXPECT_EQ(anim->currentStateName(), "Grow");
    EXPECT_EQ(model->transform().localScale(), glm::vec3(0.25f, 0.5f, 1.0f));
}

// The loader accepts these curves because a definition knows nothing of the object it will play
// on. Each mismatch shows up during play, costs that one curve and is logged a single time.
TEST_F(AnimatorFixture, ACurveWithoutItsObjectComponentOrFieldIsReportedOnceAndSkipped) {
    // Five curves fail, each for a different reason: object, component, field name, width and
    // field type. The good one comes last, so giving up at the first bad curve would leave level
    // at 0.
    make(R"({ "states": [ {"name": "A", "loop": true, "curves": [
                {"path": "Missing", "component": "Transform", "field": "localPosition", "keys": [ {"time": 0, "value": [1, 2, 3]} ]},
                {"component": "Light", "field": "range", "keys": [ {"time": 0, "value": 1} ]},
                {"component": "EventTarget", "field": "speed", "keys": [ {"time": 0, "value": 1} ]},
                {"component": "EventTarget", "field": "tint", "keys": [ {"time": 0, "value": 0.5} ]},
                {"component": "EventTarget", "field": "label", "keys": [ {"time": 0, "value": 1} ]},
                {"component": "EventTarget", "field": "level", "keys": [ {"time": 0, "value": 3} ]} ]} ] })");
    ASSERT_FALSE(HasFatalFailure());
    engine.log().setEcho(false);
    // Discards what was logged during loading, so the counts below cover the 20 frames alone.
    engine.log().drain();
    // Two and a half cycles of the loop, so a report repeated per frame or per cycle would be
    // counted more than once.
    frames(20);
    EXPECT_FLOAT_EQ(target->level, 3.0f) << "the good curve still runs";
    EXPECT_EQ(target->tint, glm::vec4(1.0f)) << "a value of the wrong width is not written";
    const auto lines = engine.log().drain();
    // Counts the lines that contain the text, so a prefix or further words in the log line do not
    // matter.
    const auto count = [&](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("curve Transform.localPosition: no object at \"Missing\""), 1);
    EXPECT_EQ(count("curve Light.range: no Light on Zombie"), 1);
    EXPECT_EQ(count("curve EventTarget.speed: no field speed on EventTarget"), 1);
    EXPECT_EQ(count("EventTarget.tint is a 4-vector, its keys are of width 1"), 1);
    EXPECT_EQ(count("EventTarget.label is a string"), 1);
}
