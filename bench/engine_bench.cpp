// One whole engine frame over many active objects, each with one small behaviour, and the heap
// allocations a frame makes once the engine has warmed up. A frame in steady state should not allocate:
// the allocation counter below sees every operator new of the process. Also what reading a reference
// to an object costs.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/vec3.hpp>

#include "tests/support/AllocationCounter.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"


namespace {

// About the smallest useful behaviour: drifts its object a little every frame.
class Drifter : public engine::Behaviour {
    HORDE_TYPE(Drifter)
public:
    glm::vec3 velocity{0.5f, 0.0f, 0.25f};   ///< [world units per second of game time]

    static void describe(engine::Schema<Drifter>& s) { s.inherit<engine::Behaviour>().field("velocity", &Drifter::velocity); }

protected:
    void update() override { transform().translate(velocity * engine::Time::get().deltaTime()); }
};

constexpr float kFrameTime = 1.0f / 60.0f;
// Long enough for every list the engine keeps to reach its steady size.
constexpr int kWarmUpFrames = 120;

void BM_Frame(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    engine::Engine engine;
    engine.scenes().registerScene("Bench", [objects](engine::Scene& scene, std::string&) {
        for (int i = 0; i < objects; ++i) {
            engine::GameObject* o = scene.createObject("Drifter" + std::to_string(i));
            o->transform().setPosition({static_cast<float>(i % 32), 0.0f, static_cast<float>(i / 32)});
            o->addComponent<Drifter>();
        }
        return true;
    });
    const std::uint64_t beforeLoad = testsupport::allocations();
    if (!engine.scenes().loadScene("Bench").ok()) {
        state.SkipWithError("the bench scene did not load");
        return;
    }
    // Building the scene allocates plenty: a zero below is the frame's, not a counter that sees nothing.
    const std::uint64_t loadAllocations = testsupport::allocations() - beforeLoad;
    for (int i = 0; i < kWarmUpFrames; ++i) engine.frame(kFrameTime);

    const std::uint64_t before = testsupport::allocations();
    for (auto _ : state) engine.frame(kFrameTime);
    const std::uint64_t allocations = testsupport::allocations() - before;

    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["objects"] = benchmark::Counter(objects);
    state.counters["load_allocs"] = benchmark::Counter(static_cast<double>(loadAllocations));
    state.counters["time_per_object"] = benchmark::Counter(
        static_cast<double>(objects) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// 1,000 is the size of a busy level; the others show whether the cost grows in proportion.
BENCHMARK(BM_Frame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// What following a reference costs: a Ref<GameObject> compares its generation with its slot's on every
// read, where a plain pointer is read as it is. Each read goes on to the object's name, as following a
// reference does; the objects are many, made in turn with others between them, so neither the objects nor
// their slots sit in one cache line.
constexpr int kReferences = 4096;

template <class Holder>
void readReferences(benchmark::State& state) {
    std::vector<std::unique_ptr<engine::GameObject>> objects;
    std::vector<std::unique_ptr<engine::GameObject>> between;
    std::vector<Holder> refs;
    for (int i = 0; i < kReferences; ++i) {
        objects.push_back(std::make_unique<engine::GameObject>("Target" + std::to_string(i)));
        between.push_back(std::make_unique<engine::GameObject>("Other"));
    }
    // Read in an order unlike the order made, as zombies read their targets.
    for (int i = 0; i < kReferences; ++i) refs.emplace_back(objects[static_cast<std::size_t>((i * 97) % kReferences)].get());
    for (auto _ : state) {
        std::size_t sum = 0;
        for (const Holder& r : refs) {
            const engine::GameObject* o = r;
            if (o) sum += o->name().size();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_read"] = benchmark::Counter(static_cast<double>(kReferences) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReadPointer(benchmark::State& state) { readReferences<engine::GameObject*>(state); }
void BM_ReadRef(benchmark::State& state) { readReferences<engine::Ref<engine::GameObject>>(state); }
BENCHMARK(BM_ReadPointer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadRef)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
