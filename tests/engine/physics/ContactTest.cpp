/*
 * Drives colliders through one another a frame at a time and checks which pairs report an entry,
 * of which kind, and how often. A test builds its scene in the lambda given to load, which also
 * fills the pointers used afterwards, so nothing may be dereferenced before load has run. Code
 * then places objects or calls move, frames steps the engine, and the EntryCounter components hold
 * what both sides heard. Counters keep adding up over a test, so later expectations include the
 * earlier entries.
 */
#include "PhysicsFixture.h"

using namespace engine;
using physicstest::EntryCounter;
using physicstest::NavMeshAgent;
using physicstest::PhysicsTest;

// The trigger spans x = 4 to 6 and the mover goes from 0 to 10, so it starts and ends clear of it.
// Many frames pass with the two overlapping, yet only the first of them may count.
TEST_F(PhysicsTest, TriggerReportsOnceWhenAMoverWalksIn) {
    BoxCollider* trigger = nullptr;
    CharacterMover* mover = nullptr;
    load([&](Scene& s) {
        trigger = &box(s, "Mine", {5, 0, 0}, glm::vec3(2));
        trigger->isTrigger = true;
        trigger->gameObject().addComponent<EntryCounter>();
        GameObject* walker = object(s, "Walker", {0, 0, 0});
        mover = &walker->addComponent<CharacterMover>();
        walker->addComponent<EntryCounter>();
    });
    auto& atTrigger = *trigger->gameObject().getComponent<EntryCounter>();
    auto& atWalker = *mover->gameObject().getComponent<EntryCounter>();

    // 40 moves of 0.25 make 10 units. A frame follows each move, so physics sees the positions
    // inside the trigger and not just the two ends.
    for (int i = 0; i < 40; ++i) {
        mover->move({0.25f, 0, 0});
        frames(1);
    }
    EXPECT_NEAR(mover->transform().position().x, 10.0f, 1e-4f) << "a trigger does not block";
    EXPECT_EQ(atTrigger.triggers, 1);
    EXPECT_EQ(atWalker.triggers, 1);
    EXPECT_EQ(atTrigger.collisions + atWalker.collisions, 0);
    // This has to stop the test on failure, because the next line indexes the list.
    ASSERT_EQ(atTrigger.others.size(), 1u);
    EXPECT_EQ(atTrigger.others[0], mover);
    EXPECT_EQ(atWalker.others[0], trigger);

    // Walking back through is a second entry.
    for (int i = 0; i < 40; ++i) {
        mover->move({-0.25f, 0, 0});
        frames(1);
    }
    // The count goes from 1 to 2 only if leaving on the far side ended the first overlap.
    EXPECT_EQ(atTrigger.triggers, 2);
}

// What makes physics treat the visitor as moving. No does not mean that it stays put: code carries
// it along just the same, but without an agent or a body it counts as static.
enum class Moves { No, Agent, Kinematic };

// One row of the table below. The visitor starts at x = 0 and the target stands at x = 5; both
// counters must show the same numbers.
struct PairCase {
    const char* name;
    Moves visitor;
    bool visitorTrigger;
    bool targetTrigger;
    int triggers;      // expected at each side
    int collisions;
};

// Joins the scene kit to the parameter, so each row runs as a test of its own with a fresh
// fixture.
class EntryPairs : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {};

// The visitor is carried through the target by code, half a unit a frame.
TEST_P(EntryPairs, ReportWhenOneSideMoves) {
    const PairCase& c = GetParam();
    BoxCollider *target = nullptr, *visitor = nullptr;
    load([&](Scene& s) {
        target = &box(s, "Target", {5, 0, 0}, glm::vec3(2));
        target->isTrigger = c.targetTrigger;
        target->gameObject().addComponent<EntryCounter>();
        visitor = &box(s, "Visitor", {0, 0, 0}, glm::vec3(1));
        visitor->isTrigger = c.visitorTrigger;
        GameObject& v = visitor->gameObject();
        v.addComponent<EntryCounter>();
        // With Moves::No neither branch runs and the visitor stays a bare collider. That is what
        // the rows starting with Static rely on to expect no entry.
        if (c.visitor == Moves::Agent) v.addComponent<NavMeshAgent>();
        if (c.visitor == Moves::Kinematic) v.addComponent<Rigidbody>().isKinematic = true;
    });
    // The target spans x = 4 to 6 and the visitor is 1 wide. At frame 7 (x = 3.5) the faces just
    // touch, at frames 8 to 12 (x = 4 to 6) the boxes overlap, and by frame 20 the visitor is at x
    // = 10, well clear. Those five frames must give one entry.
    for (int i = 1; i <= 20; ++i) {
        visitor->transform().setPosition({0.5f * static_cast<float>(i), 0, 0});
        frames(1);
    }
    for (EntryCounter* counter : {target->gameObject().getComponent<EntryCounter>(), visitor->gameObject().getComponent<EntryCounter>()}) {
        EXPECT_EQ(counter->triggers, c.triggers) << counter->gameObject().name();
        EXPECT_EQ(counter->collisions, c.collisions) << counter->gameObject().name();
    }
    // Rows that expect no entry leave both lists empty, where at(0) would throw.
    if (c.triggers + c.collisions > 0) {
        EXPECT_EQ(target->gameObject().getComponent<EntryCounter>()->others.at(0), visitor);
        EXPECT_EQ(visitor->gameObject().getComponent<EntryCounter>()->others.at(0), target);
    }
    EXPECT_NEAR(visitor->transform().position().x, 10.0f, 1e-5f) << "code moves it, contacts do not";
}

// A trigger on either side makes the entry a trigger entry for both; two solids make it a
// collision. Without a moving side there is neither. The lambda turns the row's name into the
// test's name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Pairs, EntryPairs,
    ::testing::Values(PairCase{"StaticIntoTrigger", Moves::No, false, true, 0, 0},
                      PairCase{"StaticIntoSolid", Moves::No, false, false, 0, 0},
                      PairCase{"StaticTriggerIntoTrigger", Moves::No, true, true, 0, 0},
                      PairCase{"AgentIntoTrigger", Moves::Agent, false, true, 1, 0},
                      PairCase{"AgentIntoSolid", Moves::Agent, false, false, 0, 1},
                      PairCase{"AgentTriggerIntoStaticSolid", Moves::Agent, true, false, 1, 0},
                      PairCase{"KinematicIntoTrigger", Moves::Kinematic, false, true, 1, 0},
                      PairCase{"KinematicIntoWall", Moves::Kinematic, false, false, 0, 1}),
    [](const ::testing::TestParamInfo<PairCase>& i) { return std::string(i.param.name); });

// A packed crowd would pay for pairs growing with its square: the crowd keeps its agents apart, and
// physics leaves two agents' solids alone. Everything else still meets an agent.
TEST_F(PhysicsTest, NavigationAgentsNeverMeetEachOtherButMeetEverythingElse) {
    BoxCollider *standing = nullptr, *walking = nullptr, *agentTrigger = nullptr;
    CharacterMover* character = nullptr;
    // The visitors start 20 units apart along z, so none touches another or the standing agent
    // before its turn.
    load([&](Scene& s) {
        standing = &box(s, "Zombie", {5, 0, 0}, glm::vec3(2));
        standing->gameObject().addComponent<NavMeshAgent>();
        standing->gameObject().addComponent<EntryCounter>();
        walking = &box(s, "OtherZombie", {0, 0, 20}, glm::vec3(1));
        walking->gameObject().addComponent<NavMeshAgent>();
        walking->gameObject().addComponent<EntryCounter>();
        agentTrigger = &box(s, "CarriedPickup", {0, 0, 40}, glm::vec3(1));
        agentTrigger->isTrigger = true;
        agentTrigger->gameObject().addComponent<NavMeshAgent>();
        agentTrigger->gameObject().addComponent<EntryCounter>();
        GameObject* c = object(s, "Character", {0, 0, 60});
        character = &c->addComponent<CharacterMover>();
        c->addComponent<EntryCounter>();
    });
    // One after the other through the standing agent, each put out of the way after its pass.
    float away = -20.0f;
    // The casts give the braced list one element type; three different pointer types would not
    // deduce.
    for (Component* visitor : {static_cast<Component*>(walking), static_cast<Component*>(agentTrigger),
                               static_cast<Component*>(character)}) {
        for (int i = 0; i <= 20; ++i) {
            visitor->transform().setPosition({0.5f * static_cast<float>(i), 0, 0});
            frames(1);
        }
        // A pass ends at x = 10, on the path of the next visitor. Left there, the walking agent's
        // solid would be met by the trigger and by the character, and their counts of 1 would
        // become 2. The spots used are z = -20, -40 and -60.
        visitor->transform().setPosition({0, 0, away});
        away -= 20.0f;
        frames(1);
    }
    EXPECT_EQ(walking->gameObject().getComponent<EntryCounter>()->collisions, 0) << "agent through agent";
    // Three visitors passed through the standing agent, but it hears two: the trigger as a trigger
    // entry and the character as a collision.
    const EntryCounter& atStanding = *standing->gameObject().getComponent<EntryCounter>();
    EXPECT_EQ(atStanding.collisions, 1) << "the character's solid meets the agent";
    EXPECT_EQ(atStanding.triggers, 1) << "a trigger on another agent still reports";
    EXPECT_EQ(character->gameObject().getComponent<EntryCounter>()->collisions, 1);
    EXPECT_EQ(agentTrigger->gameObject().getComponent<EntryCounter>()->triggers, 1);
}

// Nothing moves here: the visitor sits wholly inside the trigger throughout, so new entries can
// come only from switching. At least one frame runs in each state; off and on again within a
// single frame is not covered.
TEST_F(PhysicsTest, ColliderSwitchedOffAndOnInsideATriggerEntersAgain) {
    BoxCollider *trigger = nullptr, *visitor = nullptr;
    load([&](Scene& s) {
        trigger = &box(s, "Pickup", {0, 0, 0}, glm::vec3(2));
        trigger->isTrigger = true;
        trigger->gameObject().addComponent<EntryCounter>();
        visitor = &box(s, "Zombie", {0, 0, 0}, glm::vec3(1));
        visitor->gameObject().addComponent<NavMeshAgent>();
    });
    auto& counter = *trigger->gameObject().getComponent<EntryCounter>();
    frames(3);
    EXPECT_EQ(counter.triggers, 1) << "overlapping from the start is one entry";
    visitor->setEnabled(false);
    frames(2);
    EXPECT_EQ(counter.triggers, 1);
    visitor->setEnabled(true);
    frames(2);
    EXPECT_EQ(counter.triggers, 2);
    // Switching the whole object off must act like switching off its collider: back on, it enters
    // anew and the count goes from 2 to 3.
    visitor->gameObject().setActive(false);
    frames(1);
    visitor->gameObject().setActive(true);
    frames(1);
    EXPECT_EQ(counter.triggers, 3);
}

// Stops listening after its first entry by switching its object off, as a mine does when it goes out.
class GoesOut : public Behaviour {
    HORDE_TYPE(GoesOut)
public:
    static void describe(Schema<GoesOut>& s) { s.inherit<Behaviour>(); }

protected:
    // Runs while entries are being handed out, so the object goes inactive with other entries of
    // the same frame still to be delivered.
    void onTriggerEnter(Collider&) override { gameObject().setActive(false); }
};

TEST_F(PhysicsTest, EntriesReachOnlyObjectsStillActive) {
    BoxCollider* mine = nullptr;
    load([&](Scene& s) {
        mine = &box(s, "Mine", {0, 0, 0}, glm::vec3(4));
        mine->isTrigger = true;
        // GoesOut must be added before the counter. In the other order the counter would hear the
        // first entry before the object goes out, and the expected 0 would not hold.
        mine->gameObject().addComponent<GoesOut>();
        mine->gameObject().addComponent<EntryCounter>();
        // The mine spans -2 to 2 and the zombies stand at x = 0 and x = 1, so both enter in the
        // same frame. The second entry therefore comes when the mine is already off.
        for (int i = 0; i < 2; ++i) {
            BoxCollider& z = box(s, "Zombie" + std::to_string(i), {static_cast<float>(i), 0, 0}, glm::vec3(1));
            z.gameObject().addComponent<NavMeshAgent>();
            z.gameObject().addComponent<EntryCounter>();
        }
    });
    frames(1);
    EXPECT_FALSE(mine->gameObject().activeSelf());
    EXPECT_EQ(mine->gameObject().getComponent<EntryCounter>()->triggers, 0)
        << "the component after the one that switched the object off hears nothing";
    int zombieEntries = 0;
    for (const char* n : {"Zombie0", "Zombie1"}) zombieEntries += GameObject::find(n)->getComponent<EntryCounter>()->triggers;
    EXPECT_EQ(zombieEntries, 2) << "the other sides are still active and hear theirs";
}

// Two ways for one object to own several colliders: a mover with a trigger on a child, and a solid
// and a trigger side by side on one body. Both pairs overlap from the start.
TEST_F(PhysicsTest, CollidersOfOneMovingObjectNeverMeetEachOther) {
    GameObject* character = nullptr;
    load([&](Scene& s) {
        character = object(s, "Character", {0, 0, 0});
        character->addComponent<CharacterMover>();
        character->addComponent<EntryCounter>();
        GameObject* gun = object(s, "BulletSpawn", {0, 0.5f, 0}, &character->transform());
        gun->addComponent<SphereCollider>().isTrigger = true;
        gun->addComponent<EntryCounter>();
        GameObject* crate = object(s, "Crate", {0, 0, 0});
        crate->addComponent<BoxCollider>();
        crate->addComponent<Rigidbody>().useGravity = false;
        crate->addComponent<SphereCollider>().isTrigger = true;
        crate->addComponent<EntryCounter>();
        // Takes the crate away from the character, which stands at the origin too. Without this
        // they would really meet and the zero counts would fail.
        crate->transform().setPosition({10, 0, 0});
    });
    frames(3);
    EXPECT_EQ(character->getComponent<EntryCounter>()->triggers, 0);
    EXPECT_EQ(GameObject::find("BulletSpawn")->getComponent<EntryCounter>()->triggers, 0);
    EXPECT_EQ(GameObject::find("Crate")->getComponent<EntryCounter>()->triggers, 0);
    EXPECT_EQ(GameObject::find("Crate")->getComponent<EntryCounter>()->collisions, 0);
}

TEST_F(PhysicsTest, AnAgentAddedLaterMovesOnceTheObjectIsRefreshed) {
    BoxCollider *mine = nullptr, *walker = nullptr;
    load([&](Scene& s) {
        mine = &box(s, "Mine", {5, 0, 0}, glm::vec3(2));
        mine->isTrigger = true;
        mine->gameObject().addComponent<EntryCounter>();
        walker = &box(s, "Zombie", {0, 0, 0}, glm::vec3(1));
    });
    // isStatic answers from the components present now, while the world keeps the filing it made
    // earlier. Between addComponent and refreshObject the two disagree, and the world's filing
    // decides which pairs are found.
    ASSERT_TRUE(walker->isStatic());
    walker->gameObject().addComponent<NavMeshAgent>();
    EXPECT_FALSE(walker->isStatic());
    walker->transform().setPosition({5, 0, 0});
    frames(2);
    EXPECT_EQ(mine->gameObject().getComponent<EntryCounter>()->triggers, 0) << "still filed as static";
    world().refreshObject(walker->gameObject());
    frames(1);
    EXPECT_EQ(mine->gameObject().getComponent<EntryCounter>()->triggers, 1);
}

// The first two are movable kinds that happen to rest; the last two are plain colliders that code
// moves into the way late.
enum class Rests { Character, KinematicBody, StaticJustPlaced, TriggerJustPlaced };

struct RestingCase {
    const char* name;
    Rests target;
    bool trigger;   // the entry each side hears is a trigger entry
};

class AgentIntoResting : public PhysicsTest, public ::testing::WithParamInterface<RestingCase> {};

// An agent carried through a packed crowd into something that stands still: a character or a kinematic
// body (both stay among the moving things of the broadphase however long they rest), or a static placed
// by code the frame before the agent reaches it. The entry comes at the first frame they overlap; the
// crowd the agent brushes past is never met.
TEST_P(AgentIntoResting, MeetsWhatStandsStillAtOnceButNeverTheCrowd) {
    const RestingCase& c = GetParam();
    // The walker is at x = 0.5 * frame: at frame 9 its front face is at 5.0, short of 5.3, and at
    // frame 10 it is at 5.5.
    constexpr int kTouchFrame = 10;   // the walker's box reaches x = 5.5, into the target's from x = 5.3
    const bool placed = c.target == Rests::StaticJustPlaced || c.target == Rests::TriggerJustPlaced;
    BoxCollider* walker = nullptr;
    Component* target = nullptr;
    std::vector<BoxCollider*> crowd;
    load([&](Scene& s) {
        walker = &box(s, "Walker", {0, 0, 0}, glm::vec3(1));
        walker->gameObject().addComponent<NavMeshAgent>();
        walker->gameObject().addComponent<EntryCounter>();
        // Standing agents on both sides of the way, their boxes overlapping the walker's as it passes.
        for (int i = 0; i < 16; ++i) {
            // Two rows of eight at x = 0 to 3.5. Their boxes begin 0.4 from the middle line and
            // the walker's reaches 0.5, so they overlap by 0.1. The rows end at x = 4, clear of
            // the target.
            const glm::vec3 at(0.5f * static_cast<float>(i % 8), 0, i < 8 ? 0.9f : -0.9f);
            crowd.push_back(&box(s, "Crowd" + std::to_string(i), at, glm::vec3(1)));
            crowd.back()->gameObject().addComponent<NavMeshAgent>();
            crowd.back()->gameObject().addComponent<EntryCounter>();
        }
        GameObject* t = object(s, "Target", {5.8f, 0, placed ? 100.0f : 0.0f});
        t->addComponent<EntryCounter>();
        // The mover is itself the collider, so this case returns before a box is added. Its radius
        // of 0.5 equals half the box's width, which keeps the touch frame the same for all cases.
        if (c.target == Rests::Character) {
            auto& mover = t->addComponent<CharacterMover>();
            mover.radius = 0.5f;
            target = &mover;
            return;
        }
        auto& b = t->addComponent<BoxCollider>();
        b.size = glm::vec3(1);
        b.isTrigger = c.target == Rests::TriggerJustPlaced;
        if (c.target == Rests::KinematicBody) t->addComponent<Rigidbody>().isKinematic = true;
        target = &b;
    });
    const EntryCounter& atWalker = *walker->gameObject().getComponent<EntryCounter>();
    const EntryCounter& atTarget = *target->gameObject().getComponent<EntryCounter>();
    int metAt = -1;
    for (int i = 1; i <= 16; ++i) {
        // Moved in at frame 9, the target gets one step in its new place while the walker is still
        // 0.3 short of it.
        if (placed && i == kTouchFrame - 1) target->transform().setPosition({5.8f, 0, 0});
        walker->transform().setPosition({0.5f * static_cast<float>(i), 0, 0});
        frames(1);
        // Keeps the first frame at which anything was heard. Had the crowd been met, this would be
        // 1 and not 10, as the walker overlaps it from the start.
        if (metAt < 0 && !atWalker.others.empty()) metAt = i;
    }
    EXPECT_EQ(metAt, kTouchFrame);
    EXPECT_EQ(atWalker.triggers, c.trigger ? 1 : 0);
    EXPECT_EQ(atWalker.collisions, c.trigger ? 0 : 1);
    EXPECT_EQ(atTarget.triggers + atTarget.collisions, 1);
    ASSERT_EQ(atWalker.others.size(), 1u) << "the crowd around is never met";
    // Compares the owning objects, since target is held as a Component and the list holds
    // Colliders.
    EXPECT_EQ(&atWalker.others[0]->gameObject(), &target->gameObject());
    for (BoxCollider* member : crowd) EXPECT_TRUE(member->gameObject().getComponent<EntryCounter>()->others.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Resting, AgentIntoResting,
    ::testing::Values(RestingCase{"Character", Rests::Character, false},
                      RestingCase{"KinematicBody", Rests::KinematicBody, false},
                      RestingCase{"StaticJustPlaced", Rests::StaticJustPlaced, false},
                      RestingCase{"TriggerJustPlaced", Rests::TriggerJustPlaced, true}),
    [](const ::testing::TestParamInfo<RestingCase>& i) { return std::string(i.param.name); });
