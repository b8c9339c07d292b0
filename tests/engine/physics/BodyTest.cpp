/*
 * Drops, pushes and drags rigid bodies through small scenes and compares their velocity and
 * position with values worked out by hand for a fixed step. Each test builds its objects inside
 * the load callback and keeps Rigidbody pointers in locals, then alternates between changing a
 * body and running frames. Pushes and setting changes are made between frames, and their effect is
 * mostly read after the next one. One parameterised test covers the force modes, and a small
 * behaviour supplies a push made during activation.
 */
#include "PhysicsFixture.h"

using namespace engine;
using physicstest::EntryCounter;
using physicstest::PhysicsTest;

struct ForceCase {
    const char* name;
    ForceMode mode;
    float deltaVBeforeStep;   // velocity right after addForce
    float deltaVAfterStep;    // velocity after one physics step
};

// Joins the physics fixture to the parameter interface, so one TEST_P body has both load and
// frames and the current ForceCase.
class ForceModes : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

// Mass 2, no gravity, a push of 125 along +z, one step of 1/50 s.
TEST_P(ForceModes, GiveTheVelocityTheModePredicts) {
    const ForceCase& c = GetParam();
    Rigidbody* rb = nullptr;
    load([&](Scene& s) {
        GameObject* o = object(s, "Granade", {0, 5, 0});
        o->addComponent<SphereCollider>();
        rb = &o->addComponent<Rigidbody>();
        rb->mass = 2.0f;
        rb->useGravity = false;
    });
    rb->addForce({0, 0, 125}, c.mode);
    EXPECT_NEAR(rb->velocity().z, c.deltaVBeforeStep, 1e-4f);
    frames(1);
    EXPECT_NEAR(rb->velocity().z, c.deltaVAfterStep, 1e-4f);
    EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-6f);
    // The step moves it by its new velocity.
    EXPECT_NEAR(rb->transform().position().z, c.deltaVAfterStep * kStep, 1e-4f);
    // No new push is given here: had the force stayed on the body, mode Force would now read 2.5
    // instead of 1.25.
    frames(1);
    EXPECT_NEAR(rb->velocity().z, c.deltaVAfterStep, 1e-4f) << "a force lasts one step only";
}

INSTANTIATE_TEST_SUITE_P(Modes, ForceModes,
                         ::testing::Values(ForceCase{"Force", ForceMode::Force, 0.0f, 125.0f / 2.0f * PhysicsTest::kStep},
                                           ForceCase{"Acceleration", ForceMode::Acceleration, 0.0f, 125.0f * PhysicsTest::kStep},
                                           ForceCase{"Impulse", ForceMode::Impulse, 62.5f, 62.5f},
                                           ForceCase{"VelocityChange", ForceMode::VelocityChange, 125.0f, 125.0f}),
                         [](const ::testing::TestParamInfo<ForceCase>& i) { return std::string(i.param.name); });

// Pushes its body once on activation, before the body itself has come on (it sits first).
class Thrower : public Behaviour {
    HORDE_TYPE(Thrower)
public:
    static void describe(Schema<Thrower>& s) { s.inherit<Behaviour>(); }

protected:
    // The object must also carry a Rigidbody, since the pointer is used unchecked.
    void onEnable() override { getComponent<Rigidbody>()->addForce(transform().forward() * 125.0f); }
};

TEST_F(PhysicsTest, ForceGivenBeforeTheBodyComesOnActsOnItsFirstStep) {
    Rigidbody* rb = nullptr;
    load([&](Scene& s) {
        GameObject* o = object(s, "Granade", {0, 5, 0});
        o->transform().setEulerAngles({0, 90, 0});   // forward is +x
        // Keep this ahead of the Rigidbody: added after it, the push would no longer come before
        // the body is on.
        o->addComponent<Thrower>();
        o->addComponent<SphereCollider>();
        rb = &o->addComponent<Rigidbody>();
        rb->useGravity = false;
    });
    frames(1);
    EXPECT_NEAR(rb->velocity().x, 125.0f * kStep, 1e-4f);
    EXPECT_NEAR(rb->velocity().z, 0.0f, 1e-4f);

    // Back from the pool, it starts at rest and takes the new push only.
    rb->gameObject().setActive(false);
    // Reactivation runs Thrower's onEnable again. If the old velocity or push survived the pause,
    // x would come out near 5 instead of 2.5.
    rb->gameObject().setActive(true);
    frames(1);
    EXPECT_NEAR(rb->velocity().x, 125.0f * kStep, 1e-4f);
}

TEST_F(PhysicsTest, GravityPullsABodyOntoTheFloorWhereItRestsAndSleeps) {
    Rigidbody* rb = nullptr;
    load([&](Scene& s) {
        box(s, "Floor", {0, -0.5f, 0}, {20, 1, 20}).gameObject().addComponent<EntryCounter>();
        GameObject* o = object(s, "Ball", {0, 3, 0});
        o->addComponent<SphereCollider>().radius = 0.5f;
        o->addComponent<EntryCounter>();
        rb = &o->addComponent<Rigidbody>();
    });
    frames(1);
    EXPECT_NEAR(rb->velocity().y, -9.81f * kStep, 1e-4f);
    // The fall of 2.5 to the contact height takes about 0.7 s, some 36 steps; the remaining steps
    // let the ball settle and fall asleep.
    frames(250);
    EXPECT_NEAR(rb->transform().position().y, 0.5f, 0.03f) << "resting on the floor, not through it";
    // Exactly one on each side: the landing is reported to both objects, and lasting contact does
    // not count again.
    EXPECT_EQ(GameObject::find("Floor")->getComponent<EntryCounter>()->collisions, 1);
    EXPECT_EQ(GameObject::find("Ball")->getComponent<EntryCounter>()->collisions, 1);
    ASSERT_TRUE(rb->isSleeping());

    // A sleeping body still takes a push.
    rb->addForce({0, 2000, 0});
    // 2000 over 0.02 s is a change of 40 for a unit mass, so the bound of 20 leaves wide room for
    // gravity's 0.2.
    frames(1);
    EXPECT_GT(rb->velocity().y, 20.0f);
    EXPECT_FALSE(rb->isSleeping());
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndPushesOthers) {
    Rigidbody *pusher = nullptr, *ball = nullptr;
    load([&](Scene& s) {
        GameObject* p = object(s, "Pusher", {-3, 0, 0});
        p->addComponent<BoxCollider>().size = {1, 2, 2};
        pusher = &p->addComponent<Rigidbody>();
        pusher->isKinematic = true;
        GameObject* b = object(s, "Ball", {0, 0, 0});
        b->addComponent<SphereCollider>().radius = 0.5f;
        ball = &b->addComponent<Rigidbody>();
        ball->useGravity = false;
    });
    pusher->addForce({1000, 0, 0});
    frames(5);
    EXPECT_EQ(pusher->transform().position(), glm::vec3(-3, 0, 0)) << "forces do not move a kinematic body";
    // The pusher advances 0.1 a step, little against the ball's diameter of 1, so it cannot jump
    // past it. Its front face, 0.5 ahead of its centre, meets the ball at x = -0.5 on about step
    // 20 and ends at x = 0.5, which is why the ball's centre must finish beyond that.
    for (int i = 1; i <= 30; ++i) {
        pusher->transform().setPosition({-3.0f + 0.1f * static_cast<float>(i), 0, 0});
        frames(1);
    }
    EXPECT_NEAR(pusher->transform().position().x, 0.0f, 1e-5f);
    EXPECT_GT(ball->transform().position().x, 0.5f) << "the ball was pushed out of the way";
}

TEST_F(PhysicsTest, BodySettingsChangedAtRunTimeTakeEffect) {
    Rigidbody* rb = nullptr;
    load([&](Scene& s) {
        GameObject* o = object(s, "Body", {0, 10, 0});
        o->addComponent<SphereCollider>();
        rb = &o->addComponent<Rigidbody>();
        rb->useGravity = false;
    });
    frames(2);
    EXPECT_EQ(rb->velocity(), glm::vec3(0.0f));
    rb->useGravity = true;
    frames(1);
    EXPECT_NEAR(rb->velocity().y, -9.81f * kStep, 1e-4f);
    rb->isKinematic = true;
    // The body is falling when it turns kinematic. One frame passes before its position is noted,
    // and after that it must not move at all, hence the exact comparison.
    frames(1);
    const glm::vec3 held = rb->transform().position();
    frames(5);
    EXPECT_EQ(rb->transform().position(), held);
}

// One collider off the object's origin makes a body placed at that collider; two make a compound.
// Either way the object falls like any body and comes to rest with its lowest shape on the floor.
TEST_F(PhysicsTest, BodiesOfOffsetCollidersMoveTheirObject) {
    Rigidbody *single = nullptr, *pair = nullptr;
    load([&](Scene& s) {
        box(s, "Floor", {0, -0.5f, 0}, {40, 1, 40});
        GameObject* a = object(s, "Single", {-5, 3, 0});
        auto& sa = a->addComponent<SphereCollider>();
        sa.radius = 0.5f;
        sa.center = {0, -1, 0};
        single = &a->addComponent<Rigidbody>();
        // The object's origin lies 1 above the sphere's centre, so a rolling sphere would swing
        // the origin and change its height; the drag damps such a roll.
        single->angularDrag = 1.0f;
        GameObject* b = object(s, "Pair", {5, 3, 0});
        auto& low = b->addComponent<BoxCollider>();
        low.size = {1, 1, 1};
        low.center = {0, -1, 0};
        b->addComponent<BoxCollider>().size = {1, 1, 1};
        pair = &b->addComponent<Rigidbody>();
    });
    frames(1);
    // Velocity is updated first and the position then moves by the new velocity, so the first step
    // already drops 9.81 * 0.02 * 0.02, about 0.0039.
    const float fallen = 3.0f - 9.81f * kStep * kStep;   // one semi-implicit Euler step
    EXPECT_NEAR(single->transform().position().y, fallen, 1e-4f);
    EXPECT_NEAR(pair->transform().position().y, fallen, 1e-4f);
    EXPECT_NEAR(single->transform().position().x, -5.0f, 1e-5f);

    frames(200);
    // Resting: the lowest shape's bottom on y = 0, so the object's origin 1.5 above it.
    EXPECT_NEAR(single->transform().position().y, 1.5f, 0.05f);
    EXPECT_NEAR(pair->transform().position().y, 1.5f, 0.05f);
    RaycastHit hit;
    // Fatal on a miss, because hit.collider is dereferenced next. The upper box is centred on the
    // origin at 1.5, so the ray from above meets its top at 1.5 + 0.5 = 2.
    ASSERT_TRUE(Physics::raycast({5, 10, 0}, {0, -1, 0}, 20.0f, hit));
    EXPECT_EQ(&hit.collider->gameObject(), &pair->gameObject());
    EXPECT_NEAR(hit.point.y, 2.0f, 0.05f) << "the upper box rides on the lower one";
}
