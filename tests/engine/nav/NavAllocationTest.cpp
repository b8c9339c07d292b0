// A crowd in steady state (walking, re-targeted every frame, obstacles standing) makes no heap allocation,
// neither in our code nor in the navigation library.
#include "NavFixture.h"
#include "tests/support/AllocationCounter.h"

using namespace engine;
using namespace navtest;

TEST_F(NavTest, SteadyStateFramesDoNotAllocate) {
    std::vector<NavMeshAgent*> agents;
    load([&](Scene& s) {
        floorBox(s, 40.0f, 40.0f);
        for (int i = 0; i < 8; ++i) obstacle(s, {-12.0f + 3.5f * static_cast<float>(i), 0, 6}, {1, 1, 1});
        for (int i = 0; i < 60; ++i) {
            agents.push_back(&agent(s, "Zombie", {-15.0f + static_cast<float>(i % 10) * 3.0f, 0, -15.0f + static_cast<float>(i / 10) * 2.0f}));
            agents.back()->stoppingDistance = 1.0f;
        }
    });
    NavWorld& world = nav();
    glm::vec3 target(0, 0, 12);
    NavMeshPath p;
    p.corners.reserve(64);
    auto frame = [&](int i) {
        // The target walks in a circle; every agent follows it as the game's zombies do.
        target = glm::vec3(6.0f * std::cos(static_cast<float>(i) * 0.01f), 0, 12.0f + 3.0f * std::sin(static_cast<float>(i) * 0.01f));
        for (NavMeshAgent* a : agents) {
            if (!a->pathPending()) a->setDestination(target);
            (void)a->remainingDistance();
            (void)a->velocity();
        }
        NavMesh::calculatePath(agents[static_cast<std::size_t>(i) % agents.size()]->transform().position(), target, p);
        world.frameUpdate(kFrame);
    };
    for (int i = 0; i < 300; ++i) frame(i);
    ASSERT_EQ(world.crowdSize(), 60);

    const std::uint64_t newsBefore = testsupport::allocations();
    const std::uint64_t libraryBefore = NavWorld::libraryAllocations();
    for (int i = 300; i < 420; ++i) frame(i);
    EXPECT_EQ(testsupport::allocations() - newsBefore, 0u);
    EXPECT_EQ(NavWorld::libraryAllocations() - libraryBefore, 0u);

    // The counter does count: a rebuild allocates.
    ASSERT_TRUE(world.build());
    EXPECT_GT(NavWorld::libraryAllocations(), libraryBefore);
}
