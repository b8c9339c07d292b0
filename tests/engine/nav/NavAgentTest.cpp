// Agents in the crowd: walking to a destination, the distance and pending answers the game reads,
// stopping, switching off and on, and being placed from outside.
#include <cmath>
#include <limits>

#include "NavFixture.h"

using namespace engine;
using namespace navtest;

TEST_F(NavTest, AgentReachesATargetAroundAWall) {
    NavMeshAgent* a = nullptr;
    load([&](Scene& s) {
        floorBox(s, 20.0f, 20.0f);
        wall(s, {0, 0, 0}, {12.0f, 2.0f, 1.0f});
        a = &agent(s, "Zombie", {0, 0, -5});
    });
    ASSERT_TRUE(a->isOnNavMesh());
    ASSERT_TRUE(a->setDestination({0, 0, 5}));
    const glm::vec3 target(0, 0, 5);
    bool throughWall = false, facedWhereItWalked = false;
    const bool arrived = runUntil(20.0f, [&] {
        const glm::vec3 p = a->transform().position();
        if (std::abs(p.x) < 6.0f && std::abs(p.z) < 0.5f) throughWall = true;
        const glm::vec3 v = a->velocity();
        if (glm::length(v) > 1.0f && glm::dot(a->transform().forward(), glm::normalize(v)) > 0.9f) facedWhereItWalked = true;
        return distXZ(p, target) < 0.3f && glm::length(a->velocity()) < 0.1f;
    });
    ASSERT_TRUE(arrived) << "stopped at " << a->transform().position().x << ", " << a->transform().position().z;
    EXPECT_FALSE(throughWall);
    EXPECT_TRUE(facedWhereItWalked);
    EXPECT_NEAR(a->transform().position().y, 0.0f, 0.25f);
    EXPECT_TRUE(a->hasPath());
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_LT(a->remainingDistance(), 0.3f);
}

TEST_F(NavTest, RemainingDistanceAndPathPendingFollowThePath) {
    NavMeshAgent* a = nullptr;
    load([&](Scene& s) {
        floorBox(s, 30.0f, 30.0f);
        wall(s, {5, 0, 0}, {1.0f, 2.0f, 12.0f});
        a = &agent(s, "Zombie", {0, 0, 0});
    });
    // Without a destination there is nothing to walk and nothing pending.
    EXPECT_EQ(a->remainingDistance(), 0.0f);
    EXPECT_FALSE(a->pathPending());
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathInvalid);

    // Asked, the path is pending until the crowd's next step answers it; the distance is unknown meanwhile.
    ASSERT_TRUE(a->setDestination({10, 0, 0}));
    EXPECT_TRUE(a->pathPending());
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(a->remainingDistance(), std::numeric_limits<float>::infinity());
    ASSERT_TRUE(runUntil(1.0f, [&] { return !a->pathPending(); }));
    EXPECT_TRUE(a->hasPath());

    // The distance runs along the path around the wall, not straight through it.
    const NavMeshPath planned = path(a->transform().position(), {10, 0, 0});
    ASSERT_EQ(planned.status, NavMeshPathStatus::PathComplete);
    EXPECT_NEAR(a->remainingDistance(), planned.length(), 0.05f * planned.length());
    EXPECT_GT(a->remainingDistance(), 14.0f);

    // It shrinks as the agent walks, by about what the agent covered.
    const float before = a->remainingDistance();
    const glm::vec3 from = a->transform().position();
    run(1.0f);
    const float walked = glm::distance(from, a->transform().position());
    EXPECT_GT(walked, 1.0f);
    EXPECT_NEAR(before - a->remainingDistance(), walked, 0.3f);
    // The same answer within a frame, however often it is asked.
    EXPECT_EQ(a->remainingDistance(), a->remainingDistance());
}

TEST_F(NavTest, AgentStopsAtItsStoppingDistance) {
    NavMeshAgent* a = nullptr;
    load([&](Scene& s) {
        floorBox(s, 30.0f, 30.0f);
        a = &agent(s, "Zombie", {-8, 0, 0});
        a->stoppingDistance = 2.0f;
    });
    ASSERT_TRUE(a->setDestination({8, 0, 0}));
    ASSERT_TRUE(runUntil(15.0f, [&] { return !a->pathPending() && glm::length(a->velocity()) < 0.05f && a->remainingDistance() < 4.0f; }));
    run(0.5f);
    const float gap = distXZ(a->transform().position(), {8, 0, 0});
    EXPECT_GT(gap, 1.5f);
    EXPECT_LT(gap, 2.3f);
    EXPECT_LE(a->remainingDistance(), a->stoppingDistance + 0.3f);
    EXPECT_LT(glm::length(a->velocity()), 0.05f);
    // A destination that moves away sets it walking again, and it stops short of the new one.
    ASSERT_TRUE(a->setDestination({12, 0, 0}));
    run(4.0f);
    EXPECT_NEAR(distXZ(a->transform().position(), {12, 0, 0}), 2.0f, 0.4f);
}

TEST_F(NavTest, AgentFollowsItsSpeedAndStopFlag) {
    NavMeshAgent* a = nullptr;
    load([&](Scene& s) {
        floorBox(s, 40.0f, 40.0f);
        a = &agent(s, "Zombie", {-15, 0, 0});
    });
    a->speed = 1.0f;
    ASSERT_TRUE(a->setDestination({15, 0, 0}));
    run(3.0f);
    const float slow = a->transform().position().x + 15.0f;
    EXPECT_GT(slow, 2.5f);
    EXPECT_LT(slow, 3.05f);
    EXPECT_NEAR(glm::length(a->velocity()), 1.0f, 0.05f);

    a->isStopped = true;
    run(1.0f);
    const glm::vec3 held = a->transform().position();
    run(1.0f);
    EXPECT_LT(glm::distance(held, a->transform().position()), 0.01f);
    EXPECT_TRUE(a->hasPath());

    a->isStopped = false;
    a->speed = 4.0f;
    run(2.0f);
    EXPECT_GT(a->transform().position().x - held.x, 6.0f);
    EXPECT_NEAR(glm::length(a->velocity()), 4.0f, 0.1f);
}

TEST_F(NavTest, DisabledAgentStandsAndRejoinsWhereItIsPut) {
    NavMeshAgent* a = nullptr;
    load([&](Scene& s) {
        floorBox(s, 30.0f, 30.0f);
        a = &agent(s, "Zombie", {-10, 0, 0});
    });
    ASSERT_TRUE(a->setDestination({10, 0, 0}));
    run(1.0f);
    ASSERT_GT(a->transform().position().x, -9.0f);

    struct Case {
        const char* what;
        std::function<void(bool)> enable;
    };
    const Case cases[] = {
        {"component disabled", [&](bool on) { a->setEnabled(on); }},
        {"object deactivated", [&](bool on) { a->gameObject().setActive(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.enable(false);
        const glm::vec3 held = a->transform().position();
        run(1.0f);
        EXPECT_EQ(a->transform().position(), held);
        EXPECT_EQ(a->velocity(), glm::vec3(0.0f));
        EXPECT_FALSE(a->isOnNavMesh());
        EXPECT_FALSE(a->hasPath());
        EXPECT_FALSE(a->pathPending());
        EXPECT_FALSE(a->setDestination({10, 0, 0}));

        // Moved while off, it comes back where it was put, and walks from there.
        a->transform().setPosition({0, 0, 8});
        c.enable(true);
        EXPECT_TRUE(a->isOnNavMesh());
        EXPECT_LT(distXZ(a->transform().position(), {0, 0, 8}), 0.01f);
        EXPECT_FALSE(a->hasPath()) << "switching off forgets the path";
        ASSERT_TRUE(a->setDestination({0, 0, -8}));
        run(1.0f);
        const glm::vec3 p = a->transform().position();
        EXPECT_LT(p.z, 7.0f);
        EXPECT_LT(std::abs(p.x), 0.2f);
    }
}

TEST_F(NavTest, AgentEnabledBeforeTheNavMeshJoinsWhenItIsBuilt) {
    NavMeshAgent* a = nullptr;
    load([&](Scene& s) { a = &agent(s, "Zombie", {0, 0, 0}); });
    EXPECT_FALSE(nav().hasNavMesh());
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_FALSE(a->setDestination({6, 0, 0}));   // nothing to walk on yet; the destination is kept
    run(0.5f);
    EXPECT_EQ(a->transform().position(), glm::vec3(0.0f));

    floorBox(scene(), 20.0f, 20.0f);
    ASSERT_TRUE(nav().build());
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_EQ(nav().crowdSize(), 1);
    ASSERT_TRUE(runUntil(5.0f, [&] { return distXZ(a->transform().position(), {6, 0, 0}) < 0.3f; }));
}

TEST_F(NavTest, AgentsAreMovedByWarpAndByTheirTransform) {
    NavMeshAgent* a = nullptr;
    load([&](Scene& s) {
        floorBox(s, 30.0f, 30.0f);
        a = &agent(s, "Zombie", {-10, 0, 0});
        a->baseOffset = 1.0f;
    });
    EXPECT_NEAR(a->transform().position().y, 1.0f, 0.25f) << "stands its base offset above the ground";
    ASSERT_TRUE(a->setDestination({10, 0, 0}));
    run(0.5f);

    ASSERT_TRUE(a->warp({0, 0, 10}));
    EXPECT_LT(distXZ(a->transform().position(), {0, 0, 10}), 0.01f);
    EXPECT_FALSE(a->warp({100, 0, 100}));
    EXPECT_LT(distXZ(a->transform().position(), {0, 0, 10}), 0.01f);
    run(1.0f);
    // It keeps its destination and heads for it from where it was put.
    EXPECT_GT(a->transform().position().x, 1.0f);
    EXPECT_LT(a->transform().position().z, 9.5f);

    // A script that moves the transform puts the agent there as well.
    a->transform().setPosition({-5, 1, -10});
    run(0.25f);
    const glm::vec3 p = a->transform().position();
    EXPECT_LT(distXZ(p, {-5, 0, -10}), 1.5f);
    EXPECT_GT(p.x, -5.0f);
    EXPECT_GT(p.z, -10.0f);
}

TEST_F(NavTest, AgentWithAnUnreachableDestinationStopsAtThePartialEnd) {
    NavMeshAgent* a = nullptr;
    load([&](Scene& s) {
        floorBox(s, 30.0f, 30.0f);
        wall(s, {8, 0, 5}, {7, 2, 1});
        wall(s, {8, 0, 11}, {7, 2, 1});
        wall(s, {5, 0, 8}, {1, 2, 7});
        wall(s, {11, 0, 8}, {1, 2, 7});
        a = &agent(s, "Zombie", {-5, 0, -5});
    });
    ASSERT_TRUE(a->setDestination({8, 0, 8}));
    ASSERT_TRUE(runUntil(20.0f, [&] { return !a->pathPending() && a->remainingDistance() < 0.2f; }));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathPartial);
    const glm::vec3 p = a->transform().position();
    EXPECT_FALSE(p.x > 4.5f && p.x < 11.5f && p.z > 4.5f && p.z < 11.5f) << "it never gets into the room";
    EXPECT_LT(distXZ(p, {8, 0, 8}), 6.0f);

    // A destination off the navmesh is refused and the agent stops.
    EXPECT_FALSE(a->setDestination({100, 0, 100}));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathInvalid);
    run(1.0f);
    EXPECT_LT(glm::length(a->velocity()), 0.05f);
}

TEST_F(NavTest, FollowingAWalkingTargetKeepsThePathAnswered) {
    NavMeshAgent* a = nullptr;
    load([&](Scene& s) {
        floorBox(s, 30.0f, 30.0f);
        a = &agent(s, "Zombie", {-10, 0, -5});
    });
    glm::vec3 target(10, 0, -5);
    ASSERT_TRUE(a->setDestination(target));
    ASSERT_TRUE(runUntil(1.0f, [&] { return !a->pathPending(); }));
    // A target that walks (3 units a second) and is set again every frame, as a zombie sets the player's
    // position: the path follows it at once instead of being asked for anew.
    int pending = 0;
    for (int i = 0; i < 120; ++i) {
        target.z += 0.05f;
        ASSERT_TRUE(a->setDestination(target));
        pending += a->pathPending() ? 1 : 0;
        EXPECT_TRUE(a->hasPath());
        engine.frame(kFrame);
    }
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_NEAR(a->remainingDistance(), glm::distance(a->transform().position(), target), 0.2f);
    // A jump far away is a new path.
    ASSERT_TRUE(a->setDestination({-10, 0, 10}));
    EXPECT_TRUE(a->pathPending());
}

// A destination set again every frame moves the path's end only once it has gone a hundredth of the
// agent's distance to it: a far crowd does not re-target for every step of the one it follows.
TEST_F(NavTest, ASmallMoveOfAFarDestinationLeavesThePathEndInPlace) {
    NavMeshAgent* a = nullptr;
    load([&](Scene& s) {
        floorBox(s, 40.0f, 40.0f);
        a = &agent(s, "Zombie", {-15, 0, 0});
    });
    a->isStopped = true;
    ASSERT_TRUE(a->setDestination({15, 0, 0}));
    ASSERT_TRUE(runUntil(1.0f, [&] { return !a->pathPending(); }));
    const float before = a->remainingDistance();
    ASSERT_NEAR(before, 30.0f, 0.1f);

    ASSERT_TRUE(a->setDestination({15.1f, 0, 0}));
    engine.frame(kFrame);
    EXPECT_NEAR(a->remainingDistance(), before, 1e-3f) << "0.1 is less than a hundredth of 30";
    EXPECT_FALSE(a->pathPending());

    ASSERT_TRUE(a->setDestination({15.5f, 0, 0}));
    engine.frame(kFrame);
    EXPECT_NEAR(a->remainingDistance(), before + 0.5f, 0.02f) << "past the threshold the end slides";
    EXPECT_FALSE(a->pathPending());
}
