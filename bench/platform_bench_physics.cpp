// Physics queries and steps in an arena the size of a level: 300 colliders (walls and barrels that
// stand still, zombies that walk, a few pickups). Reports the cost of one ray, one sphere overlap and
// one physics step, and rays per second.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"

namespace {

// Physics treats an object with a component of this name as a walking agent; the navigation module
// is not part of this benchmark.
class NavMeshAgent : public engine::Component {
    HORDE_TYPE(NavMeshAgent)
public:
    static void describe(engine::Schema<NavMeshAgent>& s) { s.inherit<engine::Component>(); }
};

constexpr int kStatics = 120;
constexpr int kZombies = 150;
constexpr int kPickups = 30;
constexpr int kRays = 500;
constexpr int kOverlaps = 200;
constexpr float kArena = 40.0f;   // half width [world units]

struct Arena {
    engine::Engine engine;
    std::vector<engine::GameObject*> zombies;
    engine::CharacterMover* character = nullptr;

    Arena() {
        engine.log().setEcho(false);
        engine.scenes().registerScene("Arena", [this](engine::Scene& s, std::string&) {
            for (int i = 0; i < kStatics; ++i) {
                // A ring of walls and barrels between the centre and the edge.
                const float a = static_cast<float>(i) * 0.0523f * 3.0f;
                const float r = 8.0f + static_cast<float>(i % 7) * 4.5f;
                engine::GameObject* o = s.createObject(i % 3 ? "Barrel" : "Wall");
                o->transform().setPosition({r * std::cos(a), 1.0f, r * std::sin(a)});
                o->transform().setEulerAngles({0.0f, static_cast<float>(i) * 17.0f, 0.0f});
                o->addComponent<engine::BoxCollider>().size = i % 3 ? glm::vec3(1, 2, 1) : glm::vec3(6, 3, 0.5f);
            }
            for (int i = 0; i < kZombies; ++i) {
                engine::GameObject* z = s.createObject("Zombie");
                z->transform().setPosition(zombieAt(i, 0.0f));
                z->addComponent<engine::BoxCollider>().size = {0.8f, 2.0f, 0.8f};
                z->addComponent<NavMeshAgent>();
                zombies.push_back(z);
            }
            for (int i = 0; i < kPickups; ++i) {
                engine::GameObject* p = s.createObject("Pickup");
                p->transform().setPosition({-kArena + static_cast<float>(i) * 2.6f, 0.5f, static_cast<float>(i % 5) * 7.0f - 14.0f});
                if (i % 2) p->addComponent<engine::SphereCollider>().radius = 0.5f;
                else p->addComponent<engine::CapsuleCollider>().height = 1.5f;
            }
            engine::GameObject* c = s.createObject("Character");
            c->transform().setPosition({0, 1, 0});
            character = &c->addComponent<engine::CharacterMover>();
            return true;
        });
        engine.scenes().loadScene("Arena");
        // A level has been running for a while: Bullet has rebalanced its bounds tree.
        for (int i = 0; i < 100; ++i) engine.frame(0.02f);
    }

    static glm::vec3 zombieAt(int i, float t) {
        const float a = static_cast<float>(i) * 2.399963f + t * 0.3f;   // golden-angle spiral, turning slowly
        const float r = 5.0f + std::fmod(static_cast<float>(i) * 0.61f, 1.0f) * (kArena - 8.0f);
        return {r * std::cos(a), 1.0f, r * std::sin(a)};
    }
};

Arena& arena() {
    static auto* a = new Arena();   // kept for the whole run: building it is not what is measured
    return *a;
}

void BM_Raycast500(benchmark::State& state) {
    arena();
    const float length = static_cast<float>(state.range(0));
    std::vector<glm::vec3> dirs(kRays);
    for (int i = 0; i < kRays; ++i) {
        const float ang = static_cast<float>(i) * 6.2831853f / kRays;
        dirs[i] = {std::cos(ang), static_cast<float>(i % 9 - 4) * 0.01f, std::sin(ang)};
    }
    engine::RaycastHit hit;
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRays; ++i) hits += engine::Physics::raycast({0, 1, 0}, dirs[i], length, hit);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["rays_per_second"] = benchmark::Counter(kRays, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["seconds_per_ray"] =
        benchmark::Counter(kRays, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["hit_share"] = static_cast<double>(hits) / (static_cast<double>(state.iterations()) * kRays);
}
BENCHMARK(BM_Raycast500)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_OverlapSphere200(benchmark::State& state) {
    arena();
    const float radius = static_cast<float>(state.range(0));
    std::vector<glm::vec3> centres(kOverlaps);
    for (int i = 0; i < kOverlaps; ++i) centres[i] = Arena::zombieAt(i * 7, 1.0f);
    std::vector<engine::Collider*> found;
    found.reserve(512);
    std::size_t total = 0;
    for (auto _ : state) {
        for (int i = 0; i < kOverlaps; ++i) total += engine::Physics::overlapSphere(centres[i], radius, found);
        benchmark::DoNotOptimize(total);
    }
    state.counters["overlaps_per_second"] = benchmark::Counter(kOverlaps, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["seconds_per_overlap"] =
        benchmark::Counter(kOverlaps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["colliders_per_overlap"] = static_cast<double>(total) / (static_cast<double>(state.iterations()) * kOverlaps);
}
BENCHMARK(BM_OverlapSphere200)->Arg(5)->Unit(benchmark::kMicrosecond);

// One physics step with every zombie moved by code first (as navigation does each frame) and the
// character walking: pose sync, Bullet's step and the entry diff.
void BM_PhysicsStepWalkingZombies(benchmark::State& state) {
    Arena& a = arena();
    engine::PhysicsWorld& world = a.engine.system<engine::PhysicsWorld>();
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.02f;
        for (int i = 0; i < kZombies; ++i) a.zombies[i]->transform().setPosition(Arena::zombieAt(i, t));
        a.character->move({0.1f * std::cos(t), 0.0f, 0.1f * std::sin(t)});
        world.fixedStep(0.02f);
    }
    state.counters["steps_per_second"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PhysicsStepWalkingZombies)->Unit(benchmark::kMicrosecond);

}  // namespace
