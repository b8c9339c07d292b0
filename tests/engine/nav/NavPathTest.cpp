// Path queries on navmeshes built from scene colliders: what blocks, what does not, and the three answers.
#include <limits>

#include "NavFixture.h"
#include "engine/physics/Rigidbody.h"

using namespace engine;
using namespace navtest;

namespace {

/// True when some point of the path's legs lies inside the box footprint [lo, hi] on the ground.
bool crosses(const NavMeshPath& p, glm::vec2 lo, glm::vec2 hi) {
    for (std::size_t i = 1; i < p.corners.size(); ++i) {
        for (int k = 0; k <= 100; ++k) {
            const glm::vec3 q = glm::mix(p.corners[i - 1], p.corners[i], static_cast<float>(k) / 100.0f);
            if (q.x > lo.x && q.x < hi.x && q.z > lo.y && q.z < hi.y) return true;
        }
    }
    return false;
}

}  // namespace

TEST_F(NavTest, PathGoesAroundAWall) {
    load([](Scene& s) {
        floorBox(s, 20.0f, 20.0f);
        wall(s, {0.0f, 0.0f, 0.0f}, {12.0f, 2.0f, 1.0f});
    });
    ASSERT_TRUE(nav().hasNavMesh());
    const NavMeshPath p = path({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 5.0f});
    ASSERT_EQ(p.status, NavMeshPathStatus::PathComplete);
    ASSERT_GE(p.corners.size(), 3u);
    EXPECT_LT(distXZ(p.corners.front(), {0.0f, 0.0f, -5.0f}), 0.05f);
    EXPECT_LT(distXZ(p.corners.back(), {0.0f, 0.0f, 5.0f}), 0.05f);
    // Around an end of the wall, keeping the agent radius from it: at least the two legs to its corner.
    EXPECT_GT(p.length(), 2.0f * std::hypot(6.5f, 5.0f) - 0.5f);
    EXPECT_FALSE(crosses(p, {-6.4f, -0.9f}, {6.4f, 0.9f}));
    for (const glm::vec3& c : p.corners) EXPECT_NEAR(c.y, 0.0f, 0.25f);
}

TEST_F(NavTest, PathAnswersCompletePartialOrInvalid) {
    load([](Scene& s) {
        floorBox(s, 30.0f, 30.0f);
        // A sealed room around (8, 8), walls 1 thick.
        wall(s, {8.0f, 0.0f, 5.0f}, {7.0f, 2.0f, 1.0f});
        wall(s, {8.0f, 0.0f, 11.0f}, {7.0f, 2.0f, 1.0f});
        wall(s, {5.0f, 0.0f, 8.0f}, {1.0f, 2.0f, 7.0f});
        wall(s, {11.0f, 0.0f, 8.0f}, {1.0f, 2.0f, 7.0f});
        obstacle(s, {-8.0f, 0.0f, -8.0f}, {2.0f, 1.0f, 2.0f});
    });
    struct Case {
        const char* what;
        glm::vec3 from, to;
        NavMeshPathStatus status;
    };
    const Case cases[] = {
        {"open ground", {-10, 0, 0}, {0, 0, 10}, NavMeshPathStatus::PathComplete},
        {"target above the floor it stands over", {-10, 0, 0}, {0, 1.5f, 10}, NavMeshPathStatus::PathComplete},
        {"target in a sealed room", {-10, 0, 0}, {8, 0, 8}, NavMeshPathStatus::PathPartial},
        {"start in a sealed room", {8, 0, 8}, {-10, 0, 0}, NavMeshPathStatus::PathPartial},
        {"target inside a carved obstacle", {0, 0, 0}, {-8, 0, -8}, NavMeshPathStatus::PathPartial},
        {"target far off the navmesh", {0, 0, 0}, {100, 0, 100}, NavMeshPathStatus::PathInvalid},
        {"target high above the navmesh", {0, 0, 0}, {0, 10, 0}, NavMeshPathStatus::PathInvalid},
        {"start off the navmesh", {-100, 0, 0}, {0, 0, 0}, NavMeshPathStatus::PathInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavMeshPath p;
        p.corners.push_back({1, 2, 3});   // a reused path is cleared by every query
        const bool found = NavMesh::calculatePath(c.from, c.to, p);
        EXPECT_EQ(p.status, c.status);
        EXPECT_EQ(found, c.status != NavMeshPathStatus::PathInvalid);
        if (c.status == NavMeshPathStatus::PathInvalid) {
            EXPECT_TRUE(p.corners.empty());
        } else {
            ASSERT_FALSE(p.corners.empty());
        }
        if (c.status == NavMeshPathStatus::PathPartial) {
            // It stops short of the target, never on the far side of the walls.
            EXPECT_GT(distXZ(p.corners.back(), c.to), 0.9f);
        }
    }
    // A partial path into the room ends at the wall, as near to the target as the outside gets.
    const NavMeshPath intoRoom = path({-10, 0, 0}, {8, 0, 8});
    EXPECT_LT(distXZ(intoRoom.corners.back(), {8, 0, 8}), 5.0f);
}

TEST_F(NavTest, OnlyEnabledStaticSolidsBlock) {
    struct Case {
        const char* what;
        std::function<void(GameObject&)> alter;
        bool blocks;
    };
    const Case cases[] = {
        {"a plain wall", [](GameObject&) {}, true},
        {"a trigger", [](GameObject& w) { w.getComponent<BoxCollider>()->isTrigger = true; }, false},
        {"a disabled collider", [](GameObject& w) { w.getComponent<BoxCollider>()->setEnabled(false); }, false},
        {"an inactive object", [](GameObject& w) { w.setActive(false); }, false},
        {"an agent's collider", [](GameObject& w) { w.addComponent<NavMeshAgent>(); }, false},
        {"under a moving body",
         [](GameObject& w) {
             GameObject* body = w.scene()->createObject("Body");
             body->addComponent<Rigidbody>().isKinematic = true;
             w.transform().setParent(&body->transform());
         },
         false},
        {"an obstacle switched off", [](GameObject& w) { w.addComponent<NavMeshObstacle>().setEnabled(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        e.scenes().registerScene("T", [&](Scene& s, std::string&) {
            floorBox(s, 20.0f, 20.0f);
            c.alter(*wall(s, {0, 0, 0}, {16.0f, 2.0f, 1.0f}));
            return true;
        });
        ASSERT_TRUE(e.scenes().loadScene("T").ok());
        NavMeshPath p;
        ASSERT_TRUE(NavMesh::calculatePath({0, 0, -5}, {0, 0, 5}, p));
        EXPECT_EQ(p.status, NavMeshPathStatus::PathComplete);
        if (c.blocks) EXPECT_GT(p.length(), 14.0f);
        else EXPECT_EQ(p.corners.size(), 2u);
    }
}

TEST_F(NavTest, TurnedWallsBlockWhereTheyStand) {
    // A wall long along x, turned a quarter: it now stands along z and cuts the way from west to east.
    load([](Scene& s) {
        floorBox(s, 20.0f, 20.0f);
        wall(s, {0, 0, 0}, {14.0f, 2.0f, 1.0f}, 90.0f);
        GameObject* slanted = wall(s, {6, 0, 6}, {4.0f, 2.0f, 0.5f}, 45.0f);
        slanted->setName("Slanted");
    });
    const NavMeshPath westEast = path({-5, 0, 0}, {5, 0, 0});
    EXPECT_EQ(westEast.status, NavMeshPathStatus::PathComplete);
    EXPECT_GT(westEast.length(), 14.0f);
    EXPECT_FALSE(crosses(westEast, {-0.9f, -6.4f}, {0.9f, 6.4f}));
    // Along the turned wall there is nothing in the way.
    EXPECT_EQ(path({-3, 0, -5}, {-3, 0, 5}).corners.size(), 2u);
    // The slanted wall lies on the diagonal through (6, 6): a path across it bends, one along it does not.
    EXPECT_GT(path({4.5f, 0, 4.5f}, {7.5f, 0, 7.5f}).corners.size(), 2u);
    EXPECT_EQ(path({3.0f, 0, 6.0f}, {6.0f, 0, 3.0f}).corners.size(), 2u);
}

TEST_F(NavTest, SamplePositionFindsTheNearestGround) {
    load([](Scene& s) { floorBox(s, 10.0f, 10.0f); });
    glm::vec3 hit(42.0f);
    ASSERT_TRUE(NavMesh::samplePosition({1.0f, 0.7f, 2.0f}, hit, 1.0f));
    EXPECT_NEAR(hit.x, 1.0f, 0.05f);
    EXPECT_NEAR(hit.y, 0.0f, 0.25f);
    EXPECT_NEAR(hit.z, 2.0f, 0.05f);
    // The floor's walkable part ends an agent radius inside its edge at x = 5.
    ASSERT_TRUE(NavMesh::samplePosition({5.5f, 0.0f, 0.0f}, hit, 2.0f));
    EXPECT_LT(hit.x, 4.6f);
    EXPECT_GT(hit.x, 4.0f);
    hit = glm::vec3(42.0f);
    EXPECT_FALSE(NavMesh::samplePosition({1.0f, 3.0f, 2.0f}, hit, 1.0f));
    EXPECT_FALSE(NavMesh::samplePosition({9.0f, 0.0f, 0.0f}, hit, 2.0f));
    EXPECT_EQ(hit, glm::vec3(42.0f));
}

TEST_F(NavTest, NavMeshFollowsTheLoadedScenes) {
    load([](Scene& s) { floorBox(s, 20.0f, 20.0f); });
    EXPECT_EQ(path({0, 0, 0}, {5, 0, 5}).status, NavMeshPathStatus::PathComplete);

    // A scene loaded on top without solids (a menu overlay) leaves the navmesh as it is.
    engine.scenes().registerScene("Overlay", [](Scene& s, std::string&) { s.createObject("Panel"); return true; });
    ASSERT_TRUE(engine.scenes().loadScene("Overlay", LoadMode::Additive).ok());
    EXPECT_EQ(path({0, 0, 0}, {5, 0, 5}).status, NavMeshPathStatus::PathComplete);

    // One loaded on top with solids adds its ground.
    engine.scenes().registerScene("Annex", [](Scene& s, std::string&) {
        box(s, "Annex", {20.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 20.0f});
        return true;
    });
    ASSERT_TRUE(engine.scenes().loadScene("Annex", LoadMode::Additive).ok());
    EXPECT_EQ(path({0, 0, 0}, {25, 0, 5}).status, NavMeshPathStatus::PathComplete);

    // Replacing them all with a scene without solids leaves no navmesh.
    engine.scenes().registerScene("Empty", [](Scene& s, std::string&) { s.createObject("Nothing"); return true; });
    ASSERT_TRUE(engine.scenes().loadScene("Empty").ok());
    EXPECT_FALSE(nav().hasNavMesh());
    EXPECT_EQ(path({0, 0, 0}, {5, 0, 5}).status, NavMeshPathStatus::PathInvalid);
}

TEST_F(NavTest, GeometryTooFarApartForANavmeshIsRefusedAtOnce) {
    // A crate two billion metres out would make the build walk billions of tiles.
    load([](Scene& s) {
        floorBox(s, 20.0f, 20.0f);
        box(s, "Crate", {0.0f, 0.5f, 2147483648.0f}, {1.0f, 1.0f, 1.0f});
    });
    EXPECT_FALSE(nav().hasNavMesh());
    bool said = false;
    for (const std::string& line : engine.log().drain()) said = said || line.find("more tiles than a navmesh") != std::string::npos;
    EXPECT_TRUE(said);
}
