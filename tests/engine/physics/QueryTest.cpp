/*
 * Checks the scene queries Physics::raycast() and Physics::overlapSphere() on colliders in a
 * loaded scene: what they find, what they pass over, and that they see changes made by code. Most
 * tests place shapes by hand and compare with numbers that follow from their sizes; one casts
 * random rays through a random crowd and checks the answers against each other instead. No test
 * here calls frames(), so a query has to bring the colliders up to date itself.
 */
#include <algorithm>
#include <random>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "PhysicsFixture.h"

using namespace engine;
using physicstest::PhysicsTest;

namespace {

// Compares each axis on its own, so a failure shows which one is off; the text tells which value
// was compared.
void expectNear(glm::vec3 a, glm::vec3 b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Tells a collider that is missing (0) from one that is listed twice (2), which a plain search
// would not.
int countOf(const std::vector<Collider*>& list, const Collider* c) {
    return static_cast<int>(std::count(list.begin(), list.end(), c));
}

}  // namespace

// Four boxes stand in a row along z. The first two, a trigger and a disabled box, are nearer than
// the wall and must both be passed over.
TEST_F(PhysicsTest, RayStopsAtTheFirstSolidPassingTriggersAndDisabledColliders) {
    BoxCollider *trigger = nullptr, *disabled = nullptr, *wall = nullptr, *behind = nullptr;
    load([&](Scene& s) {
        trigger = &box(s, "Trigger", {0, 0, 3}, glm::vec3(2));
        trigger->isTrigger = true;
        disabled = &box(s, "Disabled", {0, 0, 6}, glm::vec3(2));
        disabled->setEnabled(false);
        wall = &box(s, "Wall", {0, 0, 10}, glm::vec3(2));
        behind = &box(s, "Behind", {0, 0, 20}, glm::vec3(2));
    });

    RaycastHit hit;
    // The direction has length 5, yet the distance below is 9 world units to the wall's face at z
    // = 9. The length of the direction therefore does not scale the result or the reach.
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 5}, 100.0f, hit));
    EXPECT_EQ(hit.collider, wall);
    expectNear(hit.point, {0, 0, 9}, 1e-5f, "point on the wall's near face");
    expectNear(hit.normal, {0, 0, -1}, 1e-3f, "normal facing the ray");
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);

    // From the other side the closest is the far box, not the wall behind it.
    ASSERT_TRUE(Physics::raycast({0, 0, 30}, {0, 0, -1}, 100.0f, hit));
    EXPECT_EQ(hit.collider, behind);
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);

    // Too short to reach the wall: a miss resets the record.
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 8.5f, hit));
    // The record still held the box from the cast before, so a caller that ignores the return
    // value does not find an old hit in it.
    EXPECT_EQ(hit.collider, nullptr);
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 0}, 100.0f, hit)) << "a zero direction has no ray";
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 0.0f, hit));
}

// One collider under a scaled parent and one ray, with the point and normal expected in world
// space.
struct ShapeCase {
    const char* name;
    // Picks the component that the test adds; a value other than 0 or 1 ends up as a capsule.
    int kind;                 // 0 box, 1 sphere, 2 capsule
    glm::vec3 position;
    glm::vec3 eulerDegrees;
    glm::vec3 parentScale;
    // The collider's offset within its object, not a place in the world.
    glm::vec3 center;
    glm::vec3 origin, direction;
    glm::vec3 point, normal;
};

// Joins the engine fixture with the table, since the shapes are read from real components here and
// not handed over ready-made.
class RayShapes : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(RayShapes, HitsTheSurfaceWhereTheShapeIs) {
    const ShapeCase& c = GetParam();
    Collider* target = nullptr;
    load([&](Scene& s) {
        GameObject* parent = object(s, "Parent", glm::vec3(0));
        // Scaled before the child is placed. The child's position is set in world space, so it
        // ends at z = 5 under any parent scale; scaling by 2 afterwards would carry it to z = 10.
        parent->transform().setLocalScale(c.parentScale);
        GameObject* o = object(s, "Target", c.position, &parent->transform());
        o->transform().setEulerAngles(c.eulerDegrees);
        if (c.kind == 0) {
            auto& b = o->addComponent<BoxCollider>();
            // With these sizes, unscaled, the box and the sphere reach 1 from their centre and the
            // capsule 1.5 along its axis, its height counting the caps.
            b.size = {2, 2, 2};
            target = &b;
        } else if (c.kind == 1) {
            auto& sp = o->addComponent<SphereCollider>();
            sp.radius = 1.0f;
            target = &sp;
        } else {
            auto& cap = o->addComponent<CapsuleCollider>();
            cap.radius = 0.5f;
            cap.height = 3.0f;
            target = &cap;
        }
        // Set after the component was added and still within load(). In the row "box off centre"
        // it moves the near face to 5 + 2 - 1 = 6.
        target->center = c.center;
    });
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(c.origin, c.direction, 100.0f, hit)) << c.name;
    EXPECT_EQ(hit.collider, target);
    // For the turned box, the edge is at 5 - 1.41421 and the ray passes 0.3 beside it on a 45
    // degree face, which gives 3.88579.
    expectNear(hit.point, c.point, 1e-4f, c.name);
    expectNear(hit.normal, c.normal, 1e-4f, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RayShapes,
    ::testing::Values(
        ShapeCase{"box", 0, {0, 0, 5}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0.3f, 0.2f, 0}, {0, 0, 1}, {0.3f, 0.2f, 4}, {0, 0, -1}},
        // Turned 45 degrees about y; the ray meets the face whose normal is the turned +x axis.
        ShapeCase{"turned box", 0, {0, 0, 5}, {0, 45, 0}, {1, 1, 1}, {0, 0, 0}, {0.3f, 0, 0}, {0, 0, 1}, {0.3f, 0, 3.88579f}, {0.70711f, 0, -0.70711f}},
        // The parent's scale of 2 doubles both the box and its distance from the parent.
        ShapeCase{"scaled box", 0, {0, 0, 5}, {0, 0, 0}, {2, 2, 2}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 3}, {0, 0, -1}},
        ShapeCase{"box off centre", 0, {0, 0, 5}, {0, 0, 0}, {1, 1, 1}, {0, 0, 2}, {0, 0, 0}, {0, 0, 1}, {0, 0, 6}, {0, 0, -1}},
        ShapeCase{"sphere", 1, {0, 0, 5}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 10, 5}, {0, -1, 0}, {0, 1, 5}, {0, 1, 0}},
        ShapeCase{"capsule top", 2, {0, 0, 5}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 10, 5}, {0, -1, 0}, {0, 1.5f, 5}, {0, 1, 0}},
        ShapeCase{"capsule side", 2, {0, 0, 5}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {-5, 0.8f, 5}, {1, 0, 0}, {-0.5f, 0.8f, 5}, {-1, 0, 0}},
        // Lying along x after a 90 degree roll.
        ShapeCase{"capsule rolled", 2, {0, 0, 5}, {0, 0, 90}, {1, 1, 1}, {0, 0, 0}, {-5, 0, 5}, {1, 0, 0}, {-1.5f, 0, 5}, {-1, 0, 0}}),
    [](const ::testing::TestParamInfo<ShapeCase>& i) {
        // The row names are written with spaces for the failure messages, but gtest takes only
        // letters, digits and underscores in a test name.
        std::string n = i.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

TEST_F(PhysicsTest, RayFromInsideAColliderPassesOutOfIt) {
    BoxCollider *inside = nullptr, *next = nullptr;
    load([&](Scene& s) {
        inside = &box(s, "Shooter", {0, 0, 0}, glm::vec3(2));
        next = &box(s, "Target", {0, 0, 5}, glm::vec3(2));
    });
    RaycastHit hit;
    // The ray starts at the centre of the first box. It must report neither the start nor the far
    // side of that box, so something can shoot from within its own collider.
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 100.0f, hit));
    EXPECT_EQ(hit.collider, next);
}

// A chain of changes on one target, with a query after each. The steps build on each other, so
// moving one of them changes the distances expected further down.
TEST_F(PhysicsTest, QueriesSeeWhatCodeJustDidWithoutAFrame) {
    BoxCollider* target = nullptr;
    GameObject* holder = nullptr;
    load([&](Scene& s) {
        holder = object(s, "Holder", {0, 0, 0});
        GameObject* o = object(s, "Target", {0, 0, 5}, &holder->transform());
        target = &o->addComponent<BoxCollider>();
    });
    RaycastHit hit;
    const glm::vec3 ahead{0, 0, 1};
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, ahead, 50.0f, hit));

    // Sets the world position; the holder is still at the origin.
    target->transform().setPosition({10, 0, 5});
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, ahead, 50.0f)) << "the old place is empty at once";
    ASSERT_TRUE(Physics::raycast({10, 0, 0}, ahead, 50.0f, hit)) << "the new place is hit at once";
    EXPECT_EQ(hit.collider, target);

    // Moving the parent carries the child's collider along.
    holder->transform().setPosition({-10, 0, 0});
    EXPECT_FALSE(Physics::raycast({10, 0, 0}, ahead, 50.0f));
    EXPECT_TRUE(Physics::raycast({0, 0, 0}, ahead, 50.0f));

    target->setEnabled(false);
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, ahead, 50.0f)) << "disabled";
    // Overlap queries must leave out a disabled collider just as rays do.
    EXPECT_TRUE(Physics::overlapSphere({0, 0, 5}, 1.0f).empty());
    target->setEnabled(true);
    EXPECT_TRUE(Physics::raycast({0, 0, 0}, ahead, 50.0f)) << "enabled again";

    // Moved while off, it comes back where it is now.
    target->setEnabled(false);
    target->transform().setPosition({0, 0, 8});
    target->setEnabled(true);
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, ahead, 50.0f, hit));
    // The box has its default size of 1, so its near face is at 8 - 0.5. A distance of 4.5 would
    // mean that the place from before it was switched off had been kept.
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);

    // Switches off the parent only; the target's own collider stays enabled and must drop out all
    // the same.
    holder->setActive(false);
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, ahead, 50.0f)) << "inactive parent";
    holder->setActive(true);
    EXPECT_TRUE(Physics::raycast({0, 0, 0}, ahead, 50.0f)) << "active again";

    // A larger scale and a larger box are both seen by the next query.
    target->transform().setLocalScale(glm::vec3(4));
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, ahead, 50.0f, hit));
    // Size 1 at scale 4 reaches 2 from the centre: 8 - 2 = 6.
    EXPECT_NEAR(hit.distance, 6.0f, 1e-3f);
    target->size = glm::vec3(2);
    // Needed here because writing size moves nothing, and a shape field by itself is picked up
    // only once something has moved. Size 2 at scale 4 reaches 4: 8 - 4 = 4.
    target->refresh();
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, ahead, 50.0f, hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
}

// Seven objects around one query sphere of radius 2. Four colliders touch it; the others are near
// but too far, a trigger or switched off.
TEST_F(PhysicsTest, OverlapListsEveryTouchingColliderOncePerCollider) {
    BoxCollider *twinBox = nullptr, *near = nullptr, *corner = nullptr, *far = nullptr, *trigger = nullptr, *off = nullptr;
    SphereCollider* twinSphere = nullptr;
    CapsuleCollider* capsule = nullptr;
    load([&](Scene& s) {
        GameObject* twin = object(s, "Twin", {0, 0, 0});
        twinBox = &twin->addComponent<BoxCollider>();
        twinSphere = &twin->addComponent<SphereCollider>();
        // Overlaps the box on the same object, so a list that merged colliders by object would
        // lose one of the two.
        twinSphere->center = {0, 0.5f, 0};
        near = &box(s, "Near", {2.4f, 0, 0}, glm::vec3(1));          // face at 1.9: inside a radius of 2
        // Its bounds overlap the query's, its nearest corner (0.8, 0.8) lies 1.13 out.
        corner = &box(s, "Corner", {1.3f, 1.3f, -3}, glm::vec3(1));
        far = &box(s, "Far", {0, 0, 10}, glm::vec3(1));
        trigger = &box(s, "Trigger", {0, 0, 1}, glm::vec3(1));
        trigger->isTrigger = true;
        off = &box(s, "Off", {0, 0, -1}, glm::vec3(1));
        off->setEnabled(false);
        GameObject* c = object(s, "Capsule", {0, 3.0f, 0});
        capsule = &c->addComponent<CapsuleCollider>();
        capsule->height = 2.0f;                                      // bottom at y = 2
    });

    std::vector<Collider*> found = Physics::overlapSphere({0, 0, 0}, 2.0f);
    EXPECT_EQ(countOf(found, twinBox), 1);
    EXPECT_EQ(countOf(found, twinSphere), 1);
    EXPECT_EQ(countOf(found, near), 1);
    EXPECT_EQ(countOf(found, capsule), 1) << "touching at its lowest point";
    // The total is what rules out the trigger and the disabled box, which both lie well within the
    // radius and are not looked for by name.
    EXPECT_EQ(found.size(), 4u);
    std::size_t twins = 0;
    for (Collider* c : found) twins += c->gameObject().name() == "Twin";
    EXPECT_EQ(twins, 2u) << "an object with two colliders is listed twice";

    std::vector<Collider*> cornerQuery;
    // With a radius of 1 the sphere's bounds reach 1 on each axis and so cover the corner at 0.8,
    // but the corner itself is 1.13 away.
    EXPECT_EQ(Physics::overlapSphere({0, 0, -3}, 1.0f, cornerQuery), 0u) << "bounds overlap is not touching";

    // The caller's vector is cleared and refilled.
    std::vector<Collider*> reused{far, far, far};
    EXPECT_EQ(Physics::overlapSphere({0, 0, 10}, 0.6f, reused), 1u);
    EXPECT_EQ(reused, std::vector<Collider*>{far});
    // The centre lies inside the box, yet a radius of zero finds nothing. The vector is emptied in
    // this case too.
    EXPECT_EQ(Physics::overlapSphere({0, 0, 10}, 0.0f, reused), 0u);
    EXPECT_TRUE(reused.empty());
}

// Peeling: switch off what a ray hit and cast again, until it hits nothing. If the ray ever missed a
// closer collider, a later cast finds it nearer than an earlier hit. Every collider on the ray's path
// turns up exactly once.
TEST_F(PhysicsTest, RaysFindTheClosestAmongManyTurnedAndScaledShapes) {
    std::vector<Collider*> all;
    // A fixed seed, so a failure comes back on the next run with the same standard library. The
    // numbers are drawn within braces, where the order of evaluation is fixed; as plain function
    // arguments they could be drawn in another order by another compiler.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-12.0f, 12.0f), ang(0.0f, 360.0f), size(0.3f, 3.0f);
    load([&](Scene& s) {
        for (int i = 0; i < 60; ++i) {
            // Heights are squeezed to a range of 3.6 up and down, to keep the crowd dense where
            // the rays pass.
            GameObject* o = object(s, "Thing" + std::to_string(i), {pos(rng), pos(rng) * 0.3f, pos(rng)});
            o->transform().setEulerAngles({ang(rng), ang(rng), ang(rng)});
            o->transform().setLocalScale({size(rng), size(rng), size(rng)});
            Collider* c;
            // 20 of each kind, all with their default sizes; the scale set above is what makes
            // them differ, also from axis to axis.
            switch (i % 3) {
                case 0: c = &o->addComponent<BoxCollider>(); break;
                case 1: c = &o->addComponent<SphereCollider>(); break;
                default: c = &o->addComponent<CapsuleCollider>(); break;
            }
            c->center = {0, size(rng) - 1.0f, 0};
            all.push_back(c);
        }
    });
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int peeled = 0;
    for (int r = 0; r < 400; ++r) {
        // Starts reach out to 18 units, beyond the crowd's 12, so some rays come from outside and
        // others begin in the middle of it.
        const glm::vec3 origin{pos(rng) * 1.5f, unit(rng) * 3.0f, pos(rng) * 1.5f};
        // Not of unit length. The checks below still hold, because distances are in world units
        // and the dot product is tested for its sign.
        const glm::vec3 dir{unit(rng), unit(rng) * 0.3f, unit(rng)};
        std::vector<Collider*> off;
        float last = 0.0f;
        RaycastHit hit;
        // Ends because every pass switches one collider off.
        while (Physics::raycast(origin, dir, 100.0f, hit)) {
            // A closer collider that was skipped would turn up in a later pass with a smaller
            // distance than last. The small slack allows for rounding when two surfaces lie almost
            // at the same distance.
            ASSERT_GE(hit.distance, last - 1e-4f) << "ray " << r << " skipped a closer collider";
            EXPECT_NEAR(glm::length(hit.point - origin), hit.distance, 1e-3f);
            EXPECT_NEAR(glm::length(hit.normal), 1.0f, 1e-4f);
            EXPECT_LE(glm::dot(hit.normal, dir), 1e-4f) << "the normal faces the ray";
            ASSERT_TRUE(hit.collider->enabled()) << "a switched-off collider was hit";
            last = hit.distance;
            hit.collider->setEnabled(false);
            off.push_back(hit.collider);
            // More hits than colliders would mean that one came back after being switched off;
            // stopping here keeps the loop from running forever.
            ASSERT_LE(off.size(), all.size());
        }
        peeled += static_cast<int>(off.size());
        // The next ray needs the full crowd again.
        for (Collider* c : off) c->setEnabled(true);
    }
    // Without this the test would also pass if the rays hit nothing at all, since the checks above
    // run only on hits.
    EXPECT_GT(peeled, 150) << "the rays crossed a crowd, not empty space";
}

// Queries re-read only the colliders whose own transform, or a parent's, moved; a shape field changed in
// code still shows at the next look after anything moved.
TEST_F(PhysicsTest, QueriesFollowOwnMovesParentMovesAndShapeFields) {
    GameObject* holder = nullptr;
    BoxCollider *held = nullptr, *other = nullptr;
    load([&](Scene& s) {
        holder = object(s, "Holder", {0, 0, 10});
        // Placed in world space at the holder's own position, so its local position is zero and it
        // goes exactly where the holder goes.
        held = &object(s, "Held", {0, 0, 10}, &holder->transform())->addComponent<BoxCollider>();
        // Far off the ray, so it cannot be hit; it is there to be moved later on.
        other = &box(s, "Other", {20, 0, 0}, glm::vec3(1));
    });
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 100.0f, hit));
    EXPECT_EQ(hit.collider, held);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);

    holder->transform().setPosition({0, 0, 20});
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 100.0f, hit));
    EXPECT_NEAR(hit.distance, 19.5f, 1e-4f) << "the parent's move carries the child's collider";

    // Written without refresh(). The next line moves an unrelated box, and that is enough for the
    // following query to read the new size: 20 - 2 = 18.
    held->size = glm::vec3(4);
    other->transform().setPosition({20, 0, 1});
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 100.0f, hit));
    EXPECT_NEAR(hit.distance, 18.0f, 1e-4f) << "a new size shows once anything has moved";

    // Local this time: the holder is at z = 20, so the box goes to 25 and its near face to 23.
    held->transform().setLocalPosition({0, 0, 5});
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 100.0f, hit));
    EXPECT_NEAR(hit.distance, 23.0f, 1e-4f) << "its own move";
}
