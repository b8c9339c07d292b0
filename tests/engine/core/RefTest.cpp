// References to objects and components that read null once their target is destroyed: in fields, event
// bindings, values, routines' frames and scheduled calls; slot reuse; and the copy of instantiate.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Recorder.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Scene.h"
#include "engine/core/Value.h"

using namespace engine;
using enginetest::Recorder;

namespace {

// Holds one reference of every kind a behaviour can hold, and follows them the way level behaviours do.
class Linker : public Behaviour {
    HORDE_TYPE(Linker)
public:
    Ref<GameObject> object;
    Ref<Recorder> recorder;
    std::vector<Ref<GameObject>> list;
    Event signal;

    int ticks = 0;
    int followed = 0;            ///< Steps that found `object`.
    int stopped = 0;             ///< Steps that found it gone.
    int awoke = 0;               ///< Routines that woke.
    int awokeToNull = 0;         ///< Of those, the ones whose held object had been destroyed meanwhile.
    bool destroyInUpdate = false;
    bool readInLateUpdate = false;   ///< `object` still read in the lateUpdate after it was destroyed in update.

    void Tick() { ++ticks; }

    // Takes `held` by value, so the coroutine frame keeps its own Ref through the wait. The
    // counters change only on waking.
    Routine holdAcrossAFrame(Ref<GameObject> held) {
        co_await nextFrame();
        ++awoke;
        if (!held) ++awokeToNull;
    }

    static void describe(Schema<Linker>& s) {
        s.inherit<Behaviour>();
        s.field("object", &Linker::object).field("recorder", &Linker::recorder).field("list", &Linker::list);
        s.field("signal", &Linker::signal);
        s.op("Tick", &Linker::Tick);
    }

protected:
    // Reads the Ref once into a raw pointer and works with that for the rest of the step. Each
    // call raises exactly one of `followed` and `stopped`.
    void update() override {
        GameObject* o = object;
        if (!o) {
            reportDestroyed(object, "object");
            ++stopped;
            return;
        }
        ++followed;
        // Called during a frame, so the object stays readable until the frame ends; lateUpdate
        // checks that.
        if (destroyInUpdate) GameObject::destroy(o);
    }
    void lateUpdate() override {
        // Overwritten on each lateUpdate while `destroyInUpdate` is set, so it tells of the last
        // frame run.
        if (destroyInUpdate) readInLateUpdate = object.get() != nullptr;
    }
};

/// A reflected thing that is not a component (as an asset is): values hold it as a plain pointer.
class Thing : public Reflected {
    HORDE_TYPE(Thing)
public:
    static void describe(Schema<Thing>&) {}
};

// Two scenes side by side: Home holds the Linker, Away holds targets that tests tear down. The
// scene builders fill the raw pointers, which do not follow destruction: once their object is gone
// they must not be dereferenced.
class References : public ::testing::Test {
protected:
    void SetUp() override {
        e.log().setEcho(false);
        e.scenes().registerScene("Home", [&](Scene& s, std::string&) {
            holder = s.createObject("Holder");
            linker = &holder->addComponent<Linker>();
            return true;
        });
        e.scenes().registerScene("Away", [&](Scene& s, std::string&) {
            away = s.createObject("Away");
            awayChild = s.createObject("Child", &away->transform());
            awayRecorder = &awayChild->addComponent<Recorder>();
            return true;
        });
        e.scenes().loadScene("Home");
        // Additive keeps Home loaded; a replacing load would take `holder` and `linker` with it.
        e.scenes().loadScene("Away", LoadMode::Additive);
        // A frame of zero length lets the new behaviours start without moving the clock. An update
        // run here sees `object` unset.
        e.frame(0.0f);
    }

    bool logged(const std::string& part) {
        const std::vector<std::string> lines = e.log().peek();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    Engine e;
    GameObject* holder = nullptr;
    Linker* linker = nullptr;
    GameObject* away = nullptr;
    GameObject* awayChild = nullptr;
    Recorder* awayRecorder = nullptr;
};

}  // namespace

TEST_F(References, UnloadingASceneNullsEveryReferenceIntoIt) {
    linker->object = awayChild;
    linker->recorder = awayRecorder;
    // `holder` lives in Home, so it is the one entry that has to survive the unload.
    linker->list = {away, holder, awayChild};
    const FieldInfo* recorderField = linker->typeInfo().findField("recorder");
    ASSERT_NE(recorderField, nullptr);
    // Reads the Ref through reflection while its target lives, so that the null read later is
    // known to come from the unload.
    EXPECT_EQ(recorderField->getRef(recorderField->in(*linker)), awayRecorder);

    // Asked outside a frame, so the unload is finished when the call returns; no frame runs before
    // the checks.
    e.scenes().unloadSceneAsync("Away");
    EXPECT_EQ(linker->object, nullptr);
    EXPECT_TRUE(linker->object.dangling()) << "set once, destroyed since";
    EXPECT_EQ(linker->recorder, nullptr) << "a component of a destroyed object too";
    EXPECT_EQ(recorderField->getRef(recorderField->in(*linker)), nullptr) << "through the reflected field too";
    EXPECT_EQ(linker->list, (std::vector<Ref<GameObject>>{nullptr, holder, nullptr}));
    EXPECT_FALSE(Ref<GameObject>().dangling()) << "never set is not dangling";
}

TEST_F(References, DestroyNullsAtOnceOutsideAFrameAndAtTheEndOfOneInside) {
    // Only the parent is destroyed below, while the two Refs point at its child and at a component
    // on that child.
    linker->object = awayChild;
    Ref<Recorder> onChild = awayRecorder;
    GameObject::destroy(away);   // outside a frame: at once, children and components included
    EXPECT_EQ(linker->object, nullptr);
    EXPECT_EQ(onChild, nullptr);

    // Away's objects are gone by now, so the second half needs a fresh target, made in Home.
    GameObject* victim = e.scenes().getSceneByName("Home")->createObject("Victim");
    linker->object = victim;
    linker->destroyInUpdate = true;
    // In this one frame update finds the victim and destroys it, lateUpdate still reads it, and
    // the Ref is null once the call returns.
    e.frame(1.0f / 60.0f);
    EXPECT_TRUE(linker->readInLateUpdate) << "destroyed during a frame, it goes at the frame's end";
    EXPECT_EQ(linker->object, nullptr);
    EXPECT_EQ(GameObject::find("Victim"), nullptr);
}

TEST_F(References, ABehaviourThatFindsItsTargetGoneStopsThatStepAndSaysSoOnce) {
    linker->object = away;
    // Drops whatever the frame in SetUp counted while `object` was unset; the later count of 2
    // relies on starting from zero.
    linker->stopped = 0;
    e.frame(1.0f / 60.0f);
    EXPECT_EQ(linker->followed, 1);
    e.scenes().unloadSceneAsync("Away");
    // Two frames without a target: both raise `stopped`, but only the first logs, because
    // reporting leaves the Ref plainly unset.
    e.frame(1.0f / 60.0f);
    e.frame(1.0f / 60.0f);
    EXPECT_EQ(linker->followed, 1);
    EXPECT_EQ(linker->stopped, 2);
    // Draining also empties the log, so the last check of this test sees only what the final frame
    // wrote.
    const std::vector<std::string> lines = e.log().drain();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "malformed level: Holder (Linker): object points at a destroyed object"), 1)
        << "logged once, then the reference reads as plainly unset";
    EXPECT_FALSE(linker->object.dangling());

    linker->object = nullptr;   // a reference never set, or set to null, is no fault
    e.frame(1.0f / 60.0f);
    EXPECT_TRUE(e.log().drain().empty());
}

// Works on bare objects without an Engine, so that each one is freed exactly where the test says.
TEST(RefSlots, AReusedSlotDoesNotBringAnOldReferenceBack) {
    std::vector<Ref<GameObject>> old;
    std::unique_ptr<GameObject> current = std::make_unique<GameObject>("First");
    const std::uint32_t slot = current->refSlot();
    for (int i = 0; i < 100; ++i) {
        old.emplace_back(current.get());
        // The old object must go before the next is built. Assigning straight over it would
        // construct the new one while the old still held the slot, and the slot numbers would
        // differ.
        current.reset();
        current = std::make_unique<GameObject>("Next");
        ASSERT_EQ(current->refSlot(), slot) << "the slot given back is the next one taken";
    }
    // The slot is occupied again by now, by the last object made. Each of the 100 old Refs has to
    // tell its own dead object from the one living there.
    for (const Ref<GameObject>& r : old) {
        EXPECT_EQ(r, nullptr);
        EXPECT_TRUE(r.dangling());
    }
    Ref<GameObject> now = current.get();
    EXPECT_EQ(now, current.get()) << "while the new object holding the slot reads through its own";
}

TEST_F(References, AnEventBindingToADestroyedTargetIsLoggedAndSkipped) {
    Recorder& here = holder->addComponent<Recorder>();
    // The binding whose target will die comes first, so `here` can reach 2 only if invoke carries
    // on past it.
    linker->signal.bindings.push_back(Binding{awayChild, "Recorder", "Tick", {}});
    linker->signal.bindings.push_back(Binding{holder, "Recorder", "Tick", {}});
    linker->signal.invoke();
    // Read before the unload: `awayRecorder` is a raw pointer and is no longer valid afterwards.
    EXPECT_EQ(awayRecorder->counter, 1);
    EXPECT_EQ(here.counter, 1);

    e.scenes().unloadSceneAsync("Away");
    EXPECT_EQ(linker->signal.bindings[0].target, nullptr);
    linker->signal.invoke();
    EXPECT_EQ(here.counter, 2) << "the bindings after it still run";
    EXPECT_TRUE(logged("event binding to Recorder.Tick: its target has been destroyed"));
}

TEST_F(References, ValuesHoldingObjectsOrComponentsReadNullOnceTheyAreDestroyed) {
    const Value object(away);
    // Passed as a plain Reflected pointer, just as `thing` is below, so the value itself has to
    // find out that this one is a component whose end it must follow.
    const Value component(static_cast<Reflected*>(awayRecorder));
    Thing thing;
    const Value plain(static_cast<Reflected*>(&thing));
    EXPECT_EQ(object.toObject(), away);
    EXPECT_EQ(component.toRef(), awayRecorder);
    EXPECT_EQ(component, Value(static_cast<Reflected*>(awayRecorder)));

    e.scenes().unloadSceneAsync("Away");
    // The kind stays what it was and only the read turns null, so a check of the kind alone does
    // not prove that there is an object.
    EXPECT_EQ(object.kind(), ValueKind::Object);
    EXPECT_EQ(object.toObject(), nullptr);
    EXPECT_FALSE(object.toBool());
    EXPECT_EQ(component.kind(), ValueKind::Ref);
    EXPECT_EQ(component.toRef(), nullptr);
    EXPECT_EQ(plain.toRef(), &thing) << "what is not a scene object or component is held as it is";
}

TEST_F(References, RoutinesAndScheduledCallsNeverReachADestroyedObject) {
    // Both routines are already waiting when the scene unloads. One frame then wakes them both, so
    // `awoke` is 2, and only the one that held `away` finds null, so `awokeToNull` is 1.
    linker->startRoutine(linker->holdAcrossAFrame(away));
    linker->startRoutine(linker->holdAcrossAFrame(holder));
    e.scenes().unloadSceneAsync("Away");
    e.frame(1.0f / 60.0f);
    EXPECT_EQ(linker->awoke, 2);
    EXPECT_EQ(linker->awokeToNull, 1) << "the object the routine held was destroyed while it waited";

    // A behaviour's own calls and routines end with it; a reference to it reads null.
    Ref<Linker> gone = linker;
    // Leaves a repeating call and a waiting routine pending, so the zero sizes below show that
    // destroying `holder` removed them.
    linker->invokeRepeating(&Linker::Tick, 0.0f, 0.01f);
    linker->startRoutine(linker->holdAcrossAFrame(holder));
    GameObject::destroy(holder);
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(e.scheduler().size(), 0u);
    EXPECT_EQ(e.routines().size(), 0u);
    // `linker` and `holder` are invalid here. A leftover call or routine would run on the freed
    // behaviour in this frame.
    e.frame(1.0f / 60.0f);
}

TEST_F(References, InstantiateRemapsReferencesInsideTheCopyAndKeepsTheOthers) {
    Scene& home = *e.scenes().getSceneByName("Home");
    GameObject* tmpl = home.createObject("Template");
    GameObject* part = home.createObject("Part", &tmpl->transform());
    Recorder& partRecorder = part->addComponent<Recorder>();
    GameObject* doomed = home.createObject("Doomed");
    Linker& l = tmpl->addComponent<Linker>();
    l.object = part;                       // inside the copied tree
    l.recorder = &partRecorder;            // a component inside it
    l.list = {tmpl, away, doomed};         // the root itself, an object elsewhere, one destroyed before the copy
    // Names the part twice, as target and as argument, because the remapping has to reach inside
    // the Value too.
    l.signal.bindings.push_back(Binding{part, "Recorder", "Tick", Value(part)});
    // Gone before the copy is made, so the copied list keeps its three entries with null in the
    // last.
    GameObject::destroy(doomed);

    GameObject* copy = GameObject::instantiate(*tmpl);
    ASSERT_NE(copy, nullptr);
    // `part` is the template's only child, so child 0 of the copy is its counterpart.
    GameObject* copiedPart = &copy->transform().child(0)->gameObject();
    const Linker& c = *copy->getComponent<Linker>();
    EXPECT_EQ(c.object, copiedPart);
    EXPECT_EQ(c.recorder, copiedPart->getComponent<Recorder>());
    EXPECT_EQ(c.list, (std::vector<Ref<GameObject>>{copy, away, nullptr}));
    ASSERT_EQ(c.signal.bindings.size(), 1u);
    EXPECT_EQ(c.signal.bindings[0].target, copiedPart);
    EXPECT_EQ(c.signal.bindings[0].arg.toObject(), copiedPart);

    // The copy's references are references like any: they follow their own targets.
    GameObject::destroy(copiedPart);
    // Had the copy still pointed at the template's part, these two would not be null.
    EXPECT_EQ(c.object, nullptr);
    EXPECT_EQ(c.recorder, nullptr);
    EXPECT_EQ(l.object, part) << "the template's own stay";
}
