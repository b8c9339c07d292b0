/*
 * Checks how CharacterMover::move() carries a capsule through the scene: it stops short of solids,
 * slides along them, passes triggers and its own children, and returns flags for what it touched.
 * The tests call move() directly and read the position back, mostly without a frame in between,
 * because the move takes effect within the call. Most scenes come from loadWithWall(), whose wall
 * sets the resting place the checks compute.
 */
#include "PhysicsFixture.h"

using namespace engine;
using physicstest::PhysicsTest;

namespace {
// Against the wall these two give the resting place: 1.5 - 0.5 - 0.02 = 0.98.
constexpr float kRadius = 0.5f;
constexpr float kSkin = 0.02f;
}  // namespace

class MoverTest : public PhysicsTest {
protected:
    // Null until the test's scene is loaded, either by loadWithWall() or by a load() of its own.
    CharacterMover* mover = nullptr;

    // A wall whose near face is the plane x = 1.5, and a mover at the origin.
    void loadWithWall(std::function<void(Scene&)> more = {}) {
        load([&](Scene& s) {
            box(s, "Wall", {2, 0, 0}, {1, 4, 40});
            GameObject* c = object(s, "Character", {0, 0, 0});
            mover = &c->addComponent<CharacterMover>();
            mover->radius = kRadius;
            mover->height = 2.0f;
            mover->skinWidth = kSkin;
            // Runs last, when mover is already set, so that an extra object can be made a child of
            // it.
            if (more) more(s);
        });
    }
    glm::vec3 at() const { return mover->transform().position(); }
};

TEST_F(MoverTest, SlidesAlongAWallItMovesInto) {
    loadWithWall();
    for (int i = 0; i < 5; ++i) {
        const CollisionFlags f = mover->move({1, 0, 1});
        // The first move is the one that runs into the wall: it wants x = 1 and gets 0.98.
        if (i == 0) {
            EXPECT_TRUE(has(f, CollisionFlags::Sides));
        }
        frames(1);
    }
    EXPECT_NEAR(at().x, 1.5f - kRadius - kSkin, 2e-3f) << "stopped a skin short of the wall";
    EXPECT_NEAR(at().z, 5.0f, 2e-3f) << "the blocked part of each move became a slide";
    EXPECT_NEAR(at().y, 0.0f, 1e-5f);
    // Holds the flags of the latest move, here the fifth, which still pressed against the wall.
    EXPECT_TRUE(has(mover->collisionFlags(), CollisionFlags::Sides));

    // Straight along the wall nothing blocks.
    EXPECT_EQ(mover->move({0, 0, -2}), CollisionFlags::None);
    EXPECT_NEAR(at().z, 3.0f, 1e-4f);
}

// The sheet is 0.05 thick and the move 20 long, so testing only the end position would miss it.
// The mover has to stop at 2.975 - 0.5 - 0.02 = 2.455. The radius is not set here, so the check
// relies on kRadius being the default.
TEST_F(MoverTest, ALongMoveDoesNotPassThroughAThinWall) {
    load([&](Scene& s) {
        box(s, "Sheet", {3, 0, 0}, {0.05f, 4, 4});
        mover = &object(s, "Character", {0, 0, 0})->addComponent<CharacterMover>();
        mover->skinWidth = kSkin;
    });
    mover->move({20, 0, 0});
    EXPECT_NEAR(at().x, 3.0f - 0.025f - kRadius - kSkin, 2e-3f);
}

TEST_F(MoverTest, TriggersAndItsOwnCollidersDoNotBlockIt) {
    loadWithWall([&](Scene& s) {
        box(s, "Pickup", {0, 0, 2}, glm::vec3(1)).isTrigger = true;
        // This child box overlaps the mover's own capsule and lies ahead of it, so it would block
        // the move at once if it counted.
        object(s, "BulletSpawn", {0, 0, 0.6f}, &mover->transform())->addComponent<BoxCollider>();
    });
    EXPECT_EQ(mover->move({0, 0, 4}), CollisionFlags::None);
    EXPECT_NEAR(at().z, 4.0f, 1e-4f);
}

TEST_F(MoverTest, StandsOnAFloorWithoutBeingHeldByIt) {
    load([&](Scene& s) {
        box(s, "Floor", {0, -0.5f, 0}, {40, 1, 40});
        mover = &object(s, "Character", {0, 1, 0})->addComponent<CharacterMover>();   // bottom on y = 0
    });
    // The capsule starts in contact with the floor, and a level move along it must neither be
    // stopped nor raise a flag.
    EXPECT_EQ(mover->move({3, 0, 0}), CollisionFlags::None);
    EXPECT_NEAR(at().x, 3.0f, 1e-4f);
    mover->move({0, -1, 0});
    EXPECT_TRUE(mover->isGrounded());
    EXPECT_NEAR(at().y, 1.0f, 1e-4f) << "moved down onto the floor, it stays on it";
}

TEST_F(MoverTest, StopsInACornerInsteadOfSqueezingThrough) {
    loadWithWall([&](Scene& s) { box(s, "Back", {0, 0, 2}, {10, 4, 1}); });   // near face z = 1.5
    // Ten moves ask for 7 units on each axis. The slide along one wall leads into the other, so
    // both coordinates must end at 0.98.
    for (int i = 0; i < 10; ++i) mover->move({0.7f, 0, 0.7f});
    EXPECT_NEAR(at().x, 1.5f - kRadius - kSkin, 2e-3f);
    EXPECT_NEAR(at().z, 1.5f - kRadius - kSkin, 2e-3f);
}

TEST_F(MoverTest, IsPushedOutOfAWallThatCameOntoIt) {
    loadWithWall();
    // Set through the transform, which puts the mover into the wall without any sweep. The move
    // along z then has to push it out in x and still go its full length.
    mover->transform().setPosition({1.2f, 0, 0});   // 0.2 inside the wall
    mover->move({0, 0, 1});
    EXPECT_LE(at().x, 1.5f - kRadius + 1e-3f);
    EXPECT_NEAR(at().z, 1.0f, 1e-3f);
}

TEST_F(MoverTest, RaysAndOverlapsFindTheMoverWhereItWent) {
    loadWithWall();
    mover->move({0, 0, 6});
    RaycastHit hit;
    // No frame has run since the move, so the query has to see the new place by itself.
    ASSERT_TRUE(Physics::raycast({-5, 0, 6}, {1, 0, 0}, 10.0f, hit));
    EXPECT_EQ(hit.collider, mover);
    EXPECT_NEAR(hit.point.x, -kRadius, 1e-4f);
    // The mover has left the origin and the wall's face is 1.5 away, so a radius of 1 finds
    // nothing.
    EXPECT_EQ(Physics::overlapSphere({0, 0, 0}, 1.0f).size(), 0u);

    mover->setEnabled(false);
    EXPECT_EQ(mover->move({0, 0, 1}), CollisionFlags::None);
    EXPECT_NEAR(at().z, 6.0f, 1e-5f) << "a mover that is off does not move";
}
