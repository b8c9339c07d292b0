// Navigation in an arena the size of a level: a 60 x 60 floor, 40 carving barrels and barriers, and a
// crowd of zombies that follow a player walking in a circle. Reports the cost of one crowd update (the
// navigation system's whole frame) for 50 to 200 agents, the same with the calls every zombie makes each
// frame (destination, pending, remaining distance), one path query across the arena, the navmesh build, and
// the frames an obstacle change takes. The counter "libAllocs/frame" is the navigation library's heap allocations per
// frame in steady state (expected 0).
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/BoxCollider.h"

namespace {

using namespace engine;

constexpr float kFrameTime = 1.0f / 60.0f;

struct Arena {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::vector<NavMeshAgent*> zombies;
    std::vector<NavMeshObstacle*> obstacles;
    glm::vec3 player{0.0f};
    int frame = 0;

    explicit Arena(int agents) {
        engine->log().setEcho(false);
        engine->scenes().registerScene("Arena", [this, agents](Scene& s, std::string&) {
            GameObject* floor = s.createObject("Floor");
            floor->transform().setPosition({0.0f, -0.5f, 0.0f});
            floor->addComponent<BoxCollider>().size = {60.0f, 1.0f, 60.0f};
            // Outer walls, and four blocks that make the zombies go round.
            const glm::vec3 walls[][2] = {{{0, 1, 30.5f}, {62, 2, 1}}, {{0, 1, -30.5f}, {62, 2, 1}},
                                          {{30.5f, 1, 0}, {1, 2, 62}}, {{-30.5f, 1, 0}, {1, 2, 62}},
                                          {{-12, 1, -12}, {6, 2, 2}},  {{12, 1, 12}, {6, 2, 2}},
                                          {{12, 1, -12}, {2, 2, 6}},   {{-12, 1, 12}, {2, 2, 6}}};
            for (const auto& w : walls) {
                GameObject* o = s.createObject("Wall");
                o->transform().setPosition(w[0]);
                o->addComponent<BoxCollider>().size = w[1];
            }
            // 40 barrels and barriers on a jittered grid, some turned.
            for (int i = 0; i < 40; ++i) {
                GameObject* o = s.createObject(i % 2 ? "Barrel" : "Barrier");
                const float x = -24.0f + static_cast<float>(i % 8) * 7.0f + static_cast<float>((i * 7) % 3) - 1.0f;
                const float z = -20.0f + static_cast<float>(i / 8) * 10.0f + static_cast<float>((i * 5) % 3) - 1.0f;
                o->transform().setPosition({x, 0.5f, z});
                o->transform().setEulerAngles({0.0f, static_cast<float>((i * 37) % 90), 0.0f});
                const glm::vec3 size = i % 2 ? glm::vec3(1.0f) : glm::vec3(2.0f, 1.0f, 0.5f);
                o->addComponent<BoxCollider>().size = size;
                auto& ob = o->addComponent<NavMeshObstacle>();
                ob.size = size;
                obstacles.push_back(&ob);
            }
            // The zombies start along the walls.
            for (int i = 0; i < agents; ++i) {
                GameObject* z = s.createObject("Zombie");
                const float a = static_cast<float>(i) * 6.2831853f / static_cast<float>(agents);
                const float r = 26.0f + static_cast<float>(i % 3);
                z->transform().setPosition({r * std::cos(a), 0.0f, r * std::sin(a)});
                auto& agent = z->addComponent<NavMeshAgent>();
                agent.speed = 3.5f;
                agent.stoppingDistance = 1.5f;
                agent.radius = 0.4f;
                zombies.push_back(&agent);
            }
            return true;
        });
        engine->scenes().loadScene("Arena");
        for (NavMeshAgent* z : zombies) z->setDestination(player);
        // Warm up: paths answered, agents on their way and bunched up near the player.
        for (int i = 0; i < 240; ++i) step(true);
    }

    void movePlayer() {
        ++frame;
        const float t = static_cast<float>(frame) * kFrameTime * 0.3f;
        player = {8.0f * std::cos(t), 0.0f, 8.0f * std::sin(t)};
    }

    /// One frame of the navigation system; with `zombieCalls`, first what every zombie asks each frame.
    void step(bool zombieCalls) {
        movePlayer();
        if (zombieCalls) {
            for (NavMeshAgent* z : zombies) {
                if (!z->pathPending()) {
                    z->setDestination(player);
                    benchmark::DoNotOptimize(z->remainingDistance() <= z->stoppingDistance);
                }
                benchmark::DoNotOptimize(z->velocity());
            }
        }
        NavWorld::get().frameUpdate(kFrameTime);
    }
};

void BM_NavCrowdUpdate(benchmark::State& state) {
    Arena arena(static_cast<int>(state.range(0)));
    const std::uint64_t allocsBefore = NavWorld::libraryAllocations();
    for (auto _ : state) arena.step(false);
    state.counters["agents"] = static_cast<double>(NavWorld::get().crowdSize());
    state.counters["libAllocs/frame"] = benchmark::Counter(
        static_cast<double>(NavWorld::libraryAllocations() - allocsBefore) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_NavCrowdUpdate)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_NavCrowdUpdateWithZombieCalls(benchmark::State& state) {
    Arena arena(static_cast<int>(state.range(0)));
    const std::uint64_t allocsBefore = NavWorld::libraryAllocations();
    for (auto _ : state) arena.step(true);
    state.counters["agents"] = static_cast<double>(NavWorld::get().crowdSize());
    state.counters["libAllocs/frame"] = benchmark::Counter(
        static_cast<double>(NavWorld::libraryAllocations() - allocsBefore) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_NavCrowdUpdateWithZombieCalls)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_NavCalculatePathAcrossArena(benchmark::State& state) {
    Arena arena(0);
    NavMeshPath path;
    path.corners.reserve(64);
    int i = 0;
    for (auto _ : state) {
        const float s = (i++ % 2) ? 1.0f : -1.0f;
        NavMesh::calculatePath({-27.0f * s, 0.0f, -27.0f * s}, {27.0f * s, 0.0f, 27.0f * s}, path);
        benchmark::DoNotOptimize(path.corners.data());
    }
    state.counters["corners"] = static_cast<double>(path.corners.size());
}
BENCHMARK(BM_NavCalculatePathAcrossArena)->Unit(benchmark::kMicrosecond);

// Building the arena's navmesh from its colliders, obstacles carved in: the navigation share of a level load.
void BM_NavBuildArena(benchmark::State& state) {
    Arena arena(0);
    NavWorld& world = NavWorld::get();
    for (auto _ : state) benchmark::DoNotOptimize(world.build());
    state.counters["tiles"] = static_cast<double>(world.tileCount());
}
BENCHMARK(BM_NavBuildArena)->Unit(benchmark::kMillisecond);

// Placing a barrier and taking it away again, each followed by the frames until the navmesh has the
// change: the cost a barrel or barrier adds when it turns solid or falls.
void BM_NavObstacleToggle(benchmark::State& state) {
    Arena arena(200);
    NavWorld& world = NavWorld::get();
    double frames = 0.0;
    for (auto _ : state) {
        NavMeshObstacle* ob = arena.obstacles[static_cast<std::size_t>(arena.frame) % arena.obstacles.size()];
        ob->setEnabled(!ob->enabled());
        do {
            arena.step(false);
            frames += 1.0;
        } while (!world.obstaclesUpToDate());
    }
    state.counters["frames/change"] = frames / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NavObstacleToggle)->Unit(benchmark::kMicrosecond);

}  // namespace
