// Obstacles carve the navmesh: a barrier across a passage closes it (partial paths), and every way of
// taking the barrier away opens it again within a few frames.
#include "NavFixture.h"

using namespace engine;
using namespace navtest;

namespace {

// A passage 3 wide along x (walls at z = +-2), a barrier across it at x = 0.
void passage(Scene& s, NavMeshObstacle*& barrier) {
    floorBox(s, 24.0f, 10.0f);
    wall(s, {0, 0, 2.5f}, {24.0f, 2.0f, 1.0f});
    wall(s, {0, 0, -2.5f}, {24.0f, 2.0f, 1.0f});
    barrier = &obstacle(s, {0, 0, 0}, {1.0f, 1.0f, 3.0f});
}

const glm::vec3 kWest(-8, 0, 0), kEast(8, 0, 0);

}  // namespace

TEST_F(NavTest, CarvedBarrierMakesThePathPartialUntilItGoes) {
    struct Case {
        const char* what;
        std::function<void(NavMeshObstacle&)> open, close;
    };
    const Case cases[] = {
        {"component disabled", [](NavMeshObstacle& o) { o.setEnabled(false); }, [](NavMeshObstacle& o) { o.setEnabled(true); }},
        {"object deactivated", [](NavMeshObstacle& o) { o.gameObject().setActive(false); },
         [](NavMeshObstacle& o) { o.gameObject().setActive(true); }},
        {"carving switched off", [](NavMeshObstacle& o) { o.carve = false; }, [](NavMeshObstacle& o) { o.carve = true; }},
        {"moved out of the passage", [](NavMeshObstacle& o) { o.transform().setPosition({0, 0.5f, -20}); },
         [](NavMeshObstacle& o) { o.transform().setPosition({0, 0.5f, 0}); }},
        {"shrunk to a post", [](NavMeshObstacle& o) { o.size = {0.2f, 1.0f, 0.2f}; }, [](NavMeshObstacle& o) { o.size = {1, 1, 3}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        NavMeshObstacle* barrier = nullptr;
        e.scenes().registerScene("T", [&](Scene& s, std::string&) {
            passage(s, barrier);
            return true;
        });
        ASSERT_TRUE(e.scenes().loadScene("T").ok());
        NavWorld& world = NavWorld::get();
        NavMeshPath p;

        // Carved in from the start: the path ends on the near side of the barrier.
        EXPECT_TRUE(barrier->carved());
        ASSERT_TRUE(NavMesh::calculatePath(kWest, kEast, p));
        EXPECT_EQ(p.status, NavMeshPathStatus::PathPartial);
        EXPECT_LT(p.corners.back().x, -0.95f);

        c.open(*barrier);
        int frames = 0;
        while (!world.obstaclesUpToDate() && frames < 10) { e.frame(kFrame); ++frames; }
        EXPECT_LE(frames, 3) << "a change reaches the navmesh within a few frames";
        ASSERT_TRUE(NavMesh::calculatePath(kWest, kEast, p));
        EXPECT_EQ(p.status, NavMeshPathStatus::PathComplete);

        c.close(*barrier);
        for (int i = 0; i < 3; ++i) e.frame(kFrame);
        EXPECT_TRUE(world.obstaclesUpToDate());
        EXPECT_TRUE(barrier->carved());
        ASSERT_TRUE(NavMesh::calculatePath(kWest, kEast, p));
        EXPECT_EQ(p.status, NavMeshPathStatus::PathPartial);
    }
}

TEST_F(NavTest, AgentWalksUpToABarrierAndThroughOnceItFalls) {
    NavMeshObstacle* barrier = nullptr;
    NavMeshAgent* a = nullptr;
    load([&](Scene& s) {
        passage(s, barrier);
        a = &agent(s, "Zombie", kWest);
    });
    ASSERT_TRUE(a->setDestination(kEast));
    ASSERT_TRUE(runUntil(10.0f, [&] { return !a->pathPending() && a->remainingDistance() < 0.1f; }));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathPartial);
    const float stoodAt = a->transform().position().x;
    // It walks right up to the barrier (half width 0.5) and keeps its radius (0.5) from it.
    EXPECT_LT(stoodAt, -0.95f);
    EXPECT_GT(stoodAt, -2.0f);

    // Once the barrier falls the agent is given the opened way within a few frames, without asking.
    run(0.6f);
    barrier->setEnabled(false);
    EXPECT_TRUE(runUntil(10 * kFrame, [&] { return a->pathStatus() == NavMeshPathStatus::PathComplete; }));
    // The zombie asks for its destination again each frame, as the game's zombies do.
    ASSERT_TRUE(runUntil(10.0f, [&] {
        if (!a->pathPending()) a->setDestination(kEast);
        return distXZ(a->transform().position(), kEast) < 0.3f;
    }));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
}

TEST_F(NavTest, TurnedBarrierCarvesItsTurnedFootprint) {
    // On open ground, a long thin barrier turned a quarter stands along z: it cuts the west-east line
    // through it and leaves the north-south line beside it free.
    NavMeshObstacle* barrier = nullptr;
    load([&](Scene& s) {
        floorBox(s, 20.0f, 20.0f);
        barrier = &obstacle(s, {0, 0, 0}, {8.0f, 1.0f, 2.0f});
        barrier->transform().setEulerAngles({0, 90, 0});
    });
    run(0.1f);
    EXPECT_GT(path({-3, 0, 0}, {3, 0, 0}).length(), 9.0f);
    EXPECT_EQ(path({-2.5f, 0, -3}, {-2.5f, 0, 3}).corners.size(), 2u);
    // A point inside the cut is not on the navmesh: a path there is partial.
    EXPECT_EQ(path({-3, 0, 0}, {0, 0, 2}).status, NavMeshPathStatus::PathPartial);
}

TEST_F(NavTest, ManyObstaclesChangedAtOnceAllReachTheNavMesh) {
    // More changes than the tile cache takes in one go: the rest follow in later frames.
    std::vector<NavMeshObstacle*> posts;
    load([&](Scene& s) {
        floorBox(s, 44.0f, 44.0f);
        for (int i = 0; i < 100; ++i) {
            posts.push_back(&obstacle(s, {-18.0f + 4.0f * static_cast<float>(i % 10), 0, -18.0f + 4.0f * static_cast<float>(i / 10)}, {1, 1, 1}));
        }
    });
    for (NavMeshObstacle* p : posts) EXPECT_TRUE(p->carved());
    EXPECT_TRUE(nav().obstaclesUpToDate());
    // Each post's centre is cut out.
    EXPECT_EQ(path({-16, 0, -16}, {-18, 0, -18}).status, NavMeshPathStatus::PathPartial);
    EXPECT_EQ(path({-16, 0, -16}, {18, 0, 18}).status, NavMeshPathStatus::PathPartial);

    for (NavMeshObstacle* p : posts) p->setEnabled(false);
    EXPECT_FALSE(nav().obstaclesUpToDate());
    ASSERT_TRUE(runUntil(1.0f, [&] { return nav().obstaclesUpToDate(); }));
    EXPECT_EQ(path({-16, 0, -16}, {-18, 0, -18}).status, NavMeshPathStatus::PathComplete);
    EXPECT_EQ(path({-16, 0, -16}, {18, 0, 18}).corners.size(), 2u);
}
