// The whole simulation of the first arena with the autopilot playing (horde-sim bot), at waves 1, 5
// and 10: game seconds simulated per wall-clock second on this one thread, and heap allocations per
// frame once the pools are warm. The wave is set through the console as a level designer would
// (`set ZombiePool ZombieSpawner CurrentWave`, then `call ZombiePool ZombieSpawner SpawnWaves`). When
// the character dies the level starts again outside the timed part, so every timed frame is play.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "apps/horde-sim/BotCommand.h"
#include "apps/horde-sim/ScriptConsole.h"

namespace {

std::atomic<std::uint64_t> g_allocations{0};

void* countedAlloc(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

void* countedAlignedAlloc(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    const std::size_t rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
    return std::aligned_alloc(a, rounded);
}

}  // namespace

// Malloc-backed on purpose; GCC, inlining one into a caller, takes the pairing of operator new with free
// for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (void* p = countedAlloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = countedAlloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = countedAlignedAlloc(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    if (void* p = countedAlignedAlloc(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return countedAlignedAlloc(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return countedAlignedAlloc(size, align);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr double kFrameTime = 1.0 / 60.0;
// Twenty seconds of play before timing: the first kills have dropped their pickups and the first
// zombies have gone back to the pool, so every pool has met its first use.
constexpr int kWarmUpFrames = 1200;

void command(sim::ScriptConsole& console, const std::string& line) {
    const nlohmann::json answer = console.run(line);
    if (answer.contains("error")) throw std::runtime_error(line + ": " + answer["error"].get<std::string>());
}

/// A fresh level at `wave`, warmed up.
std::unique_ptr<sim::BotCommand> start(int wave, std::uint32_t seed) {
    sim::BotCommand::Options options;
    options.level = 1;
    options.seconds = 1e7;
    options.seed = seed;
    auto bot = std::make_unique<sim::BotCommand>(options);
    bot->step();   // the spawner's start runs wave 1
    if (wave > 1) {
        command(bot->console(), "set ZombiePool ZombieSpawner CurrentWave " + std::to_string(wave - 1));
        command(bot->console(), "call ZombiePool ZombieSpawner SpawnWaves");
    }
    for (int i = 0; i < kWarmUpFrames && !bot->dead(); ++i) bot->step();
    return bot;
}

void BM_Level1(benchmark::State& state) {
    const int wave = static_cast<int>(state.range(0));
    std::uint32_t seed = 1;
    std::unique_ptr<sim::BotCommand> bot;
    try {
        bot = start(wave, seed);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    std::uint64_t frames = 0;
    std::uint64_t allocations = 0;
    std::uint64_t restarts = 0;
    for (auto _ : state) {
        const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
        bot->step();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        ++frames;
        if (bot->dead()) {
            state.PauseTiming();
            bot.reset();
            bot = start(wave, ++seed);
            ++restarts;
            state.ResumeTiming();
        }
    }
    const double f = static_cast<double>(frames);
    state.counters["game_s_per_s"] = benchmark::Counter(f * kFrameTime, benchmark::Counter::kIsRate);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations) / f);
    state.counters["restarts"] = benchmark::Counter(static_cast<double>(restarts));
}
BENCHMARK(BM_Level1)->ArgName("wave")->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
