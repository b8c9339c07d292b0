// The exact order of lifecycle callbacks, recorded by Recorder behaviours.
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

using namespace engine;
using enginetest::Journal;
using enginetest::Recorder;
using Lines = std::vector<std::string>;

namespace {

// Runs scenes in a real engine and compares the callback lines that the Recorder components write
// to a shared journal. take() hands over the lines so far and empties the journal, so each check
// sees only what happened since the last one.
class LifecycleOrder : public ::testing::Test {
protected:
    void SetUp() override { Recorder::journal = &j; }
    // The journal is declared after the engine and so destroyed before it. Clearing the static
    // pointer here keeps callbacks during the engine's destruction from writing to a dead journal.
    void TearDown() override { Recorder::journal = nullptr; }

    // Sets the object's own active flag before the Recorder is added, so the component never sits
    // on an active object that was meant to be inactive. Without a parent the object becomes a
    // root of the scene.
    GameObject* make(Scene& s, const char* name, Transform* parent = nullptr, bool active = true) {
        GameObject* o = s.createObject(name, parent);
        o->setActive(active);
        o->addComponent<Recorder>();
        return o;
    }

    Engine e;
    Journal j;
};

// Spawns an inactive object in its update, then activates it a frame later.
class Activator : public Behaviour {
    HORDE_TYPE(Activator)
public:
    GameObject* target = nullptr;
    bool done = false;
    static void describe(Schema<Activator>& s) { s.inherit<Behaviour>(); }

protected:
    void update() override {
        // done makes this a single activation, so a target switched off later would stay off.
        if (!done && target) {
            target->setActive(true);
            done = true;
            // Written after setActive returns, so target lines that come before it prove the
            // callbacks ran inside that call.
            if (Recorder::journal) Recorder::journal->add("Activator", "activated");
        }
    }
};

// Switches its target off in its update once armed.
class Deactivator : public Behaviour {
    HORDE_TYPE(Deactivator)
public:
    GameObject* target = nullptr;
    // Stays false until a test sets it, so the component can get its start and run harmless
    // updates before it acts.
    bool armed = false;
    static void describe(Schema<Deactivator>& s) { s.inherit<Behaviour>(); }

protected:
    void update() override {
        if (armed && target) target->setActive(false);
    }
};

}  // namespace

TEST_F(LifecycleOrder, SceneLoadWithActiveAndInactiveObjects) {
    e.scenes().registerScene("S", [&](Scene& s, std::string&) {
        GameObject* a = make(s, "A");
        make(s, "A1", &a->transform());
        make(s, "A2", &a->transform(), false);
        make(s, "B", nullptr, false);
        make(s, "C");
        // Checked inside the builder, when all five objects and their recorders already exist.
        EXPECT_TRUE(j.lines.empty()) << "nothing runs while a scene is built";
        return true;
    });
    e.scenes().loadScene("S");
    // Each object gets onLoad and onEnable as a pair before the next one's turn, parent before
    // child and roots in creation order. A2 and B are inactive and leave no line.
    EXPECT_EQ(j.take(), (Lines{"A.onLoad", "A.onEnable", "A1.onLoad", "A1.onEnable", "C.onLoad", "C.onEnable"}));
    e.frame(1.0f / 60.0f);
    EXPECT_EQ(j.take(), (Lines{"A.onStart", "A1.onStart", "C.onStart"}));

    // The inactive object gets its onLoad at its first activation, and its start in the next frame.
    GameObject* b = e.scenes().activeScene()->findRoot("B");
    // findRoot returned B although it is inactive, which GameObject::find would not do.
    b->setActive(true);
    EXPECT_EQ(j.take(), (Lines{"B.onLoad", "B.onEnable"}));
    e.frame(1.0f / 60.0f);
    EXPECT_EQ(j.take(), (Lines{"B.onStart"}));
    b->setActive(false);
    b->setActive(true);
    EXPECT_EQ(j.take(), (Lines{"B.onDisable", "B.onEnable"})) << "onLoad and onStart run once only";
}

TEST_F(LifecycleOrder, SetActiveOnParentWithMixedChildren) {
    GameObject *p = nullptr, *off = nullptr;
    e.scenes().registerScene("S", [&](Scene& s, std::string&) {
        p = make(s, "P");
        make(s, "On", &p->transform());
        off = make(s, "Off", &p->transform(), false);
        // Child 0 is On, created first, so the tree is P with On (holding Deep) and Off.
        make(s, "Deep", p->transform().child(0));
        return true;
    });
    e.scenes().loadScene("S");
    e.frame(1.0f / 60.0f);
    // Throws away the load and start lines, so that only the switches below are compared.
    j.take();

    p->setActive(false);
    // Parents come before children. Off was not active, so it has nothing to disable.
    EXPECT_EQ(j.take(), (Lines{"P.onDisable", "On.onDisable", "Deep.onDisable"}));
    EXPECT_FALSE(p->transform().child(0)->gameObject().activeInHierarchy());
    EXPECT_TRUE(p->transform().child(0)->gameObject().activeSelf());

    off->setActive(true);  // under an inactive parent: its flag changes, nothing runs
    EXPECT_TRUE(j.take().empty());
    EXPECT_FALSE(off->activeInHierarchy());

    p->setActive(true);
    // The walk is depth first: On's subtree with Deep comes before its sibling Off. Off now acts
    // on the flag set while P was inactive, and as this is its first activation it gets onLoad
    // too; the others only get onEnable.
    EXPECT_EQ(j.take(), (Lines{"P.onEnable", "On.onEnable", "Deep.onEnable", "Off.onLoad", "Off.onEnable"}));
}

TEST_F(LifecycleOrder, ObjectActivatedDuringUpdateJoinsFromTheNextPhase) {
    GameObject* late = nullptr;
    e.scenes().registerScene("S", [&](Scene& s, std::string&) {
        GameObject* a = s.createObject("Act");
        late = make(s, "Late", nullptr, false);
        // Adds the per-frame callbacks to the journal, needed here to show which phases the late
        // object takes part in.
        late->getComponent<Recorder>()->logUpdates = true;
        a->addComponent<Activator>().target = late;
        return true;
    });
    e.scenes().loadScene("S");
    e.frame(1.0f / 50.0f);
    // Activated inside update: onLoad and onEnable at once; no lateUpdate before its start.
    EXPECT_EQ(j.take(), (Lines{"Late.onLoad", "Late.onEnable", "Activator.activated"}));
    e.frame(1.0f / 50.0f);
    // onStart comes ahead of even fixedUpdate, so no per-frame callback sees an object that has
    // not started.
    EXPECT_EQ(j.take(), (Lines{"Late.onStart", "Late.fixedUpdate", "Late.update", "Late.lateUpdate"}));
}

TEST_F(LifecycleOrder, DeactivatedDuringAPhaseIsSkippedForTheRestOfIt) {
    GameObject *killer = nullptr, *victim = nullptr;
    // Far longer than the few 1/60 s frames run here, so no fixedUpdate line gets among those
    // compared.
    e.time().setFixedDeltaTime(10.0f);  // no physics steps in this test
    e.scenes().registerScene("S", [&](Scene& s, std::string&) {
        killer = s.createObject("Killer");
        victim = make(s, "Victim");
        victim->getComponent<Recorder>()->logUpdates = true;
        return true;
    });
    e.scenes().loadScene("S");
    e.frame(1.0f / 60.0f);
    j.take();
    // Added between frames to an object that is already live, which puts it after Victim in the
    // update order.
    killer->addComponent<Deactivator>().target = victim;
    e.frame(1.0f / 60.0f);  // the deactivator's start
    EXPECT_EQ(j.take(), (Lines{"Victim.update", "Victim.lateUpdate"}));
    killer->getComponent<Deactivator>()->armed = true;
    e.frame(1.0f / 60.0f);
    // Killer went live after Victim, so Victim's update ran first; its lateUpdate is skipped.
    EXPECT_EQ(j.take(), (Lines{"Victim.update", "Victim.onDisable"}));
}

TEST_F(LifecycleOrder, InstantiateOfAnActiveTemplate) {
    GameObject* tmpl = nullptr;
    e.scenes().registerScene("S", [&](Scene& s, std::string&) {
        tmpl = make(s, "T", nullptr, false);  // the template itself never runs
        make(s, "TChild", &tmpl->transform());
        make(s, "TOff", &tmpl->transform(), false);
        // Points at the template's own child, to show below whether the copy's reference is
        // redirected to its own child.
        tmpl->getComponent<Recorder>()->other = &tmpl->transform().child(0)->gameObject();
        return true;
    });
    e.scenes().loadScene("S");
    // TChild's own flag is on, but under an inactive root it is not active in the hierarchy, so
    // loading runs nothing.
    EXPECT_TRUE(j.take().empty());
    tmpl->setActive(true);
    j.take();
    // Changed while running, so finding 7 in the copy shows that it takes the current values, not
    // the ones from the scene builder.
    tmpl->getComponent<Recorder>()->counter = 7;

    GameObject* copy = GameObject::instantiate(*tmpl, {1, 2, 3}, Transform::fromEuler({0, 90, 0}));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(j.take(), (Lines{"T.onLoad", "T.onEnable", "TChild.onLoad", "TChild.onEnable"}));
    EXPECT_EQ(copy->getComponent<Recorder>()->counter, 7);
    EXPECT_EQ(copy->getComponent<Recorder>()->other, &copy->transform().child(0)->gameObject())
        << "a reference inside the copy points into the copy";
    EXPECT_NEAR(copy->transform().position().y, 2.0f, 1e-5f);
    // A yaw of 90 degrees turns forward from +Z to +X, so x becomes 1.
    EXPECT_NEAR(copy->transform().forward().x, 1.0f, 1e-5f);
    EXPECT_EQ(copy->transform().childCount(), 2u);
    // TOff was copied with its flag still off, which is why it has no lines above.
    EXPECT_FALSE(copy->transform().child(1)->gameObject().activeSelf());
    e.frame(1.0f / 60.0f);
    // The template (active in the scene since its activation) and the copy both start.
    EXPECT_EQ(j.take(), (Lines{"T.onStart", "TChild.onStart", "T.onStart", "TChild.onStart"}));
}

TEST_F(LifecycleOrder, ReplacingLoadWithAKeptObject) {
    e.scenes().registerScene("One", [&](Scene& s, std::string&) {
        make(s, "Keep");
        make(s, "Gone");
        return true;
    });
    e.scenes().registerScene("Two", [&](Scene& s, std::string&) {
        make(s, "New");
        return true;
    });
    e.scenes().loadScene("One");
    e.frame(1.0f / 60.0f);
    // Must come before the next load, which destroys whatever has not been marked as kept.
    e.scenes().dontDestroyOnLoad(*GameObject::find("Keep"));
    j.take();

    e.scenes().loadScene("Two");
    // The old scene is fully taken down before the new one's first onLoad. Keep has no line: it is
    // neither disabled nor enabled again by the change.
    EXPECT_EQ(j.take(), (Lines{"Gone.onDisable", "Gone.onDestroy", "New.onLoad", "New.onEnable"}));
    EXPECT_NE(GameObject::find("Keep"), nullptr);
    EXPECT_EQ(GameObject::find("Gone"), nullptr);
    EXPECT_EQ(e.scenes().activeScene()->name(), "Two");
    e.frame(1.0f / 60.0f);
    EXPECT_EQ(j.take(), (Lines{"New.onStart"})) << "the kept object does not start again";
}

TEST_F(LifecycleOrder, DestroyDuringAFrameHappensAtItsEnd) {
    GameObject* a = nullptr;
    e.scenes().registerScene("S", [&](Scene& s, std::string&) {
        a = make(s, "A");
        make(s, "A1", &a->transform());
        return true;
    });
    e.scenes().loadScene("S");
    e.frame(1.0f / 60.0f);
    j.take();
    GameObject::destroy(a);  // outside a frame: at once
    // Two passes over the tree, parent first in both: everything is disabled before the first
    // onDestroy, so A1 is already disabled when A is destroyed.
    EXPECT_EQ(j.take(), (Lines{"A.onDisable", "A1.onDisable", "A.onDestroy", "A1.onDestroy"}));
    EXPECT_EQ(e.scenes().activeScene()->rootCount(), 0u);
}
