// Steady-state physics must not touch the heap: every operator new of this program is counted, and the
// engine hands Bullet's allocator hooks to operator new, so every block Bullet takes is counted with them.
#include <cmath>
#include <cstdlib>

#include "PhysicsFixture.h"
#include "tests/support/AllocationCounter.h"

using namespace engine;
using physicstest::EntryCounter;
using physicstest::NavMeshAgent;
using physicstest::PhysicsTest;

TEST_F(PhysicsTest, StepsAndQueriesAllocateNothingInSteadyState) {
    std::vector<GameObject*> zombies;
    CharacterMover* mover = nullptr;
    Rigidbody* ball = nullptr;
    load([&](Scene& s) {
        box(s, "Floor", {0, -0.5f, 0}, {100, 1, 100});
        for (int i = 0; i < 40; ++i) box(s, "Barrel" + std::to_string(i), {-20.0f + static_cast<float>(i), 0.5f, 15}, glm::vec3(0.8f));
        for (int i = 0; i < 30; ++i) {
            BoxCollider& z = box(s, "Zombie" + std::to_string(i), {-15.0f + static_cast<float>(i), 1, -5}, {0.8f, 2, 0.8f});
            z.gameObject().addComponent<NavMeshAgent>();
            z.gameObject().addComponent<EntryCounter>();
            zombies.push_back(&z.gameObject());
        }
        BoxCollider& mine = box(s, "Mine", {0, 0.2f, -5}, {6, 0.4f, 6});
        mine.isTrigger = true;
        mine.gameObject().addComponent<EntryCounter>();
        GameObject* c = object(s, "Character", {0, 1, 5});
        mover = &c->addComponent<CharacterMover>();
        GameObject* b = object(s, "Granade", {0, 4, 0});
        b->addComponent<SphereCollider>().radius = 0.3f;
        ball = &b->addComponent<Rigidbody>();
    });

    // The counters' own lists must not grow while we count.
    for (const char* n : {"Mine", "Character", "Granade"}) {
        if (GameObject* o = GameObject::find(n)) {
            if (auto* c = o->getComponent<EntryCounter>()) c->others.reserve(4096);
        }
    }
    for (GameObject* z : zombies) z->getComponent<EntryCounter>()->others.reserve(4096);
    std::vector<Collider*> found;
    found.reserve(256);
    RaycastHit hit;
    int hits = 0;
    std::size_t overlapped = 0;
    auto frame = [&](int i) {
        // Zombies walk back and forth over the mine; the character walks in circles; the gun fires.
        const float phase = static_cast<float>(i % 100) / 100.0f;
        for (std::size_t z = 0; z < zombies.size(); ++z) {
            zombies[z]->transform().setPosition({-15.0f + static_cast<float>(z), 1, -5.0f + 10.0f * (phase < 0.5f ? phase : 1.0f - phase)});
        }
        mover->move({std::cos(static_cast<float>(i) * 0.1f) * 0.2f, 0, std::sin(static_cast<float>(i) * 0.1f) * 0.2f});
        if (i % 50 == 0) ball->addForce({0, 300, 0});
        for (int r = 0; r < 6; ++r) hits += Physics::raycast({0, 1, 5}, {static_cast<float>(r - 3) / 3.0f, 0, -10}, 50.0f, hit);
        overlapped += Physics::overlapSphere({0, 1, -5}, 4.0f, found);
        engine.frame(kStep);
    };

    for (int i = 0; i < 300; ++i) frame(i);   // every pair and pool at its largest
    const std::uint64_t before = testsupport::allocations();
    for (int i = 300; i < 600; ++i) frame(i);
    const std::uint64_t during = testsupport::allocations() - before;

    EXPECT_EQ(during, 0u) << "heap allocations over 300 steady frames";
    EXPECT_GT(PhysicsWorld::libraryAllocations(), 0u) << "Bullet's blocks pass through the counted hook";
    EXPECT_GT(hits, 0);
    EXPECT_GT(overlapped, 0u);
    EXPECT_GT(GameObject::find("Mine")->getComponent<EntryCounter>()->triggers, 30) << "entries kept coming";
}

// A pool member waits inactive in the scene file; its first turn in play, after others of its pool have
// had theirs, must not reach for the heap to bring its collider and body into the world.
TEST_F(PhysicsTest, AMemberLoadedInactiveTurnsOnWithoutTheHeap) {
    std::vector<GameObject*> members;
    load([&](Scene& s) {
        box(s, "Floor", {0, -0.5f, 0}, {40, 1, 40});
        GameObject* pool = object(s, "Pool", {0, 0, 0});
        for (int i = 0; i < 3; ++i) {
            GameObject* m = object(s, "InactiveGranade", {2.0f * static_cast<float>(i), 2, 0}, &pool->transform());
            m->addComponent<SphereCollider>().radius = 0.3f;
            m->addComponent<Rigidbody>();
            object(s, "Pickup", {2.0f * static_cast<float>(i), 2, 0}, &m->transform())->addComponent<BoxCollider>().isTrigger = true;
            m->setActive(false);
            members.push_back(m);
        }
    });
    // Thrown, fallen, at rest, back in the pool.
    for (int i = 0; i < 2; ++i) {
        members[static_cast<std::size_t>(i)]->setActive(true);
        frames(120);
        members[static_cast<std::size_t>(i)]->setActive(false);
        frames(5);
    }
    const std::uint64_t before = testsupport::allocations();
    members[2]->setActive(true);
    EXPECT_EQ(testsupport::allocations() - before, 0u) << "heap allocations of the third member's first turn";
    EXPECT_EQ(world().bodyCount(), 1u);
    EXPECT_EQ(world().enabledColliderCount(), 3u) << "floor, sphere and trigger";
}

// Bodies that land together for the first time, after play in which only one at a time ever moved: the
// solver and the island search meet more bodies and contacts at once than in any step before. Room for
// every body of the scene was taken at its load, so that step does not reach for the heap.
TEST_F(PhysicsTest, MoreBodiesTouchingAtOnceThanEverBeforeSolveWithoutTheHeap) {
    constexpr int kBalls = 16;
    std::vector<GameObject*> balls;
    load([&](Scene& s) {
        box(s, "Floor", {0, -0.5f, 0}, {40, 1, 40});
        for (int i = 0; i < 6; ++i) box(s, "Crate" + std::to_string(i), {-6.0f + 2.0f * static_cast<float>(i), 0.5f, 3}, glm::vec3(1.0f));
        GameObject* pool = object(s, "Pool", {0, 0, 0});
        for (int i = 0; i < kBalls; ++i) {
            // A grid of pairs: each ball lands on the floor against its partner, all in the same step.
            const glm::vec3 at{-6.0f + 3.0f * static_cast<float>(i / 2 % 4) + 0.59f * static_cast<float>(i % 2), 1.0f,
                               -3.0f + 3.0f * static_cast<float>(i / 8)};
            GameObject* m = object(s, "Ball" + std::to_string(i), at, &pool->transform());
            m->addComponent<SphereCollider>().radius = 0.3f;
            m->addComponent<Rigidbody>();
            m->setActive(false);
            balls.push_back(m);
        }
    });
    // One at a time: dropped, at rest, back in the pool.
    for (int i = 0; i < 3; ++i) {
        balls[static_cast<std::size_t>(i)]->setActive(true);
        frames(90);
        balls[static_cast<std::size_t>(i)]->setActive(false);
        frames(2);
    }
    const std::uint64_t before = testsupport::allocations();
    for (GameObject* b : balls) b->setActive(true);
    frames(120);
    EXPECT_EQ(testsupport::allocations() - before, 0u) << "heap allocations while every ball lands at once";
    EXPECT_EQ(world().bodyCount(), static_cast<std::size_t>(kBalls));
}
