// The whole simulation of the first arena with the autopilot playing (horde-sim bot), at waves 1, 5
// and 10: game seconds simulated per wall-clock second on this one thread, and heap allocations per
// frame once the pools are warm. The wave is set on the spawner as a level designer would through the
// console (`set ZombiePool ZombieSpawner CurrentWave`, then `call ZombiePool ZombieSpawner SpawnWaves`). When
// the character dies the level starts again outside the timed part, so every timed frame is play.
//
// Explosions come in two more measurements. BM_BarrelChain: a row of twenty barrels, two units apart,
// goes up in one frame when the first is damaged; the frame of the chain is timed with its heap
// allocations. The row is laid through the pool, as no player could in one frame, outside the timed part,
// and chains go off before timing so the explosion pool has grown to a member per blast (the first
// chain's allocations, that growth, are reported apart). BM_Level1Blasts: the bot's play with a scripted
// barrel blast among the zombies every two seconds, timed after three minutes of it, when every pool
// holds what such play takes: heap allocations per frame.
//
// BM_Crowd: Level1 with 20 to 1,000 zombies in play at once, all chasing a character that walks in a
// circle and that their strikes cannot hurt (their damages are 0 in the level data). The zombie pool is
// made larger than the level's own (copies of its zombies, before the spawner's start counts them) and the
// wave is set so that it takes exactly that many: microseconds per frame and per zombie, heap allocations
// per frame.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "autopilot/Autopilot.h"
#include "tests/support/AllocationCounter.h"
#include "apps/horde-sim/ScriptConsole.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldJson.h"
#include "engine/input/Input.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/BoxCollider.h"
#include "level/explosives/Barrel.h"
#include "level/spawner/Pool.h"
#include "level/spawner/ZombieSpawner.h"
#include "level/zombie/enemyAi.h"
#include "level/weapons/gunScript.h"


namespace {

constexpr double kFrameTime = 1.0 / 60.0;
// Twenty seconds of play before timing: the first kills have dropped their pickups and the first
// zombies have gone back to the pool, so every pool has met its first use.
constexpr int kWarmUpFrames = 1200;

// The allocation count of a measured stretch of frames. With HORDE_TRACE_ALLOCATIONS set, each of its
// allocations also writes its stack to standard error (AllocationCounter.h).
const bool kTrace = testsupport::tracingAsked();

std::uint64_t countFrom() {
    if (kTrace) testsupport::traceAllocations(true);
    return testsupport::allocations();
}

std::uint64_t countedSince(std::uint64_t before) {
    const std::uint64_t n = testsupport::allocations() - before;
    if (kTrace) testsupport::traceAllocations(false);
    return n;
}

/// A fresh level at `wave`, warmed up.
std::unique_ptr<autopilot::Autopilot> start(int wave, std::uint32_t seed) {
    autopilot::Autopilot::Options options;
    options.level = 1;
    options.seconds = 1e7;
    options.seed = seed;
    auto bot = std::make_unique<autopilot::Autopilot>(options);
    bot->step();   // the spawner's start runs wave 1
    if (wave > 1) {
        engine::GameObject* pool = engine::resolvePath("ZombiePool");
        ZombieSpawner* spawner = pool ? pool->getComponent<ZombieSpawner>() : nullptr;
        if (!spawner) throw std::runtime_error("the level has no ZombiePool with a ZombieSpawner");
        spawner->CurrentWave = wave - 1;
        spawner->SpawnWaves();
    }
    for (int i = 0; i < kWarmUpFrames && !bot->dead(); ++i) bot->step();
    return bot;
}

void BM_Level1(benchmark::State& state) {
    const int wave = static_cast<int>(state.range(0));
    std::uint32_t seed = 1;
    std::unique_ptr<autopilot::Autopilot> bot;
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
        const std::uint64_t before = countFrom();
        bot->step();
        allocations += countedSince(before);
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
// Ten minutes of game time at wave 20: the allocation count over a fixed count of frames.
BENCHMARK(BM_Level1)->ArgName("wave")->Arg(20)->Unit(benchmark::kMicrosecond)->Iterations(36000)->UseRealTime();

// Explosions: barrels taken from the pool as the gun takes them, but placed where the bench wants them.
constexpr int kRowLength = 20;
constexpr float kRowSpacing = 2.0f;          // [world units]; a blast of 7 reaches the next three barrels
constexpr float kRowFromCentre = 15.0f;      // [world units]; the row lies on the half away from the character
constexpr float kBarrelRange = 7.0f;         // a barrel's own blast radius [world units]
constexpr int kSolidFrames = 66;             // a placed barrel turns solid after one second (60 frames)
constexpr int kSettleFrames = 100;           // blasts go back to their pool after 1.5 s
constexpr int kWarmChains = 3;               // chains gone off before timing
constexpr std::uint32_t kChainSeeds = 20;    // levels tried before the chain bench gives up
constexpr int kRowTries = 10;                // rows laid for one chain before the chain bench gives up
constexpr int kBlastPeriod = 120;            // frames between scripted blasts in steady play
constexpr float kBlastSafeDistance = 12.0f;  // [world units] a scripted blast keeps this far from the character
// Three minutes of play with blasts before timing. The pickup pools grow while a blast's kills drop more
// than they hold, the combo climbs through the upgrade table (each row once a level), and every zombie
// of the pool has had lives and struck; twenty seconds leave much of that to the timed part.
constexpr int kBlastWarmUpFrames = 10800;

/// The scene objects the scripted blasts use.
struct Blaster {
    engine::GameObject* barrelPool = nullptr;
    engine::GameObject* barrelTemplate = nullptr;   ///< The gun's Barrel, copied when the pool has none idle.
    engine::GameObject* zombiePool = nullptr;
    engine::GameObject* character = nullptr;

    /// Looks the objects up in the current engine (the bot's).
    Blaster() {
        barrelPool = level::Pool::find("BarrelPool");
        zombiePool = engine::GameObject::find("ZombiePool");
        character = engine::GameObject::find("Character");
        engine::GameObject* spawn = engine::GameObject::find("BulletSpawn");
        gunScript* gun = spawn ? spawn->getComponent<gunScript>() : nullptr;
        barrelTemplate = gun ? gun->Barrel : nullptr;
        if (!barrelPool || !zombiePool || !character || !barrelTemplate)
            throw std::runtime_error("Level1 lacks BarrelPool, ZombiePool, Character or the gun's Barrel template");
    }

    /// An idle barrel of the pool (or a copy of the template) at `at`, facing `rotation`.
    engine::GameObject* place(glm::vec3 at, glm::quat rotation) const {
        engine::GameObject* b = level::Pool::take(*barrelPool, "InactiveBarrel", at, rotation, level::TakeOptions{},
                                                  [](engine::GameObject& m) {
                                                      if (auto* barrel = m.getComponent<Barrel>()) barrel->Range = kBarrelRange;
                                                  });
        return b ? b : level::Pool::copy(*barrelTemplate, at, rotation);
    }

    /// A barrel in play and solid, so a blast can catch it.
    static bool ready(const engine::GameObject* b) {
        if (!b || !b->activeInHierarchy() || b->name() != "Barrel") return false;
        const auto* box = b->getComponent<engine::BoxCollider>();
        return box && box->isActiveAndEnabled();
    }

    /// Damages `b` as a shot would; its blast and any chain run at once.
    static void setOff(engine::GameObject* b) {
        if (auto* barrel = b->getComponent<Barrel>()) barrel->IsInactive(1);
    }

    /// Lays the row along x, each barrel facing along it so its blast lies on the next one.
    std::vector<engine::GameObject*> layRow() const {
        const float side = character->transform().position().z < 0.0f ? 1.0f : -1.0f;
        const glm::quat alongRow = glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        std::vector<engine::GameObject*> row;
        for (int i = 0; i < kRowLength; ++i) {
            const float x = (static_cast<float>(i) - 0.5f * (kRowLength - 1)) * kRowSpacing;
            row.push_back(place({x, 0.0f, side * kRowFromCentre}, alongRow));
        }
        return row;
    }

    /// A living zombie at least `kBlastSafeDistance` from the character; null when none.
    engine::GameObject* farZombie() const {
        const glm::vec3 me = character->transform().position();
        for (std::size_t i = 0; i < zombiePool->transform().childCount(); ++i) {
            engine::GameObject& z = zombiePool->transform().child(i)->gameObject();
            if (!z.activeInHierarchy() || z.name() != "Zombie") continue;
            const enemyAi* ai = z.getComponent<enemyAi>();
            if (!ai || ai->Health <= 0.0f) continue;
            if (glm::distance(z.transform().position(), me) >= kBlastSafeDistance) return &z;
        }
        return nullptr;
    }
};

/// The scripted blasts of steady play: a barrel among the zombies every `kBlastPeriod` frames, set off
/// once it is solid.
class BlastScript {
public:
    /// The script's part of the coming frame; runs before the bot's step.
    void beforeFrame() {
        ++frame_;
        if (pending_ && frame_ >= fuse_) finish();
        if (!pending_ && frame_ % kBlastPeriod == 0) {
            if (engine::GameObject* z = blaster_.farZombie()) {
                const glm::vec3 at = z->transform().position();
                pending_ = blaster_.place({at.x, 0.0f, at.z}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
                fuse_ = frame_ + kSolidFrames;
            }
        }
    }
    /// Sets off the barrel in play, if a shot or a strike has not already.
    void finish() {
        if (Blaster::ready(pending_)) {
            Blaster::setOff(pending_);
            ++blasts_;
        }
        pending_ = nullptr;
    }
    std::uint64_t blasts() const { return blasts_; }

private:
    Blaster blaster_;
    engine::GameObject* pending_ = nullptr;
    std::uint64_t frame_ = 0;
    std::uint64_t fuse_ = 0;
    std::uint64_t blasts_ = 0;
};

/// Steps `frames` frames; false when the character died on the way.
bool play(autopilot::Autopilot& bot, int frames) {
    for (int i = 0; i < frames; ++i) {
        bot.step();
        if (bot.dead()) return false;
    }
    return true;
}

struct BlastRun {
    std::unique_ptr<autopilot::Autopilot> bot;
    std::unique_ptr<BlastScript> script;
};

/// A fresh level at `wave`, warmed up by `kBlastWarmUpFrames` of play with scripted blasts.
BlastRun startBlasts(int wave, std::uint32_t seed) {
    BlastRun run;
    run.bot = start(wave, seed);
    run.script = std::make_unique<BlastScript>();
    for (int i = 0; i < kBlastWarmUpFrames && !run.bot->dead(); ++i) {
        run.script->beforeFrame();
        run.bot->step();
    }
    return run;
}

/// Lays a row into `row` and lets it turn solid. False when the character died on the way, or when
/// something (a shot, a zombie's strike) set part of the row off early; the rest of it is then set off
/// too, so the next row finds its barrels idle again once the blasts have settled.
bool readyRow(autopilot::Autopilot& bot, const Blaster& blaster, std::vector<engine::GameObject*>& row) {
    row = blaster.layRow();
    if (!play(bot, kSolidFrames)) return false;
    if (std::all_of(row.begin(), row.end(), Blaster::ready)) return true;
    for (engine::GameObject* b : row)
        if (b->activeSelf()) Blaster::setOff(b);
    return false;
}

/// A level at wave 1 after the blasts' warm-up and `kWarmChains` chains, each settled: the explosion pool
/// holds a member per blast of a chain, the pickup pools what a chain's kills drop. The first chain's
/// allocations (the explosion pool growing from its six members) go to `firstChainAllocations`.
std::unique_ptr<autopilot::Autopilot> startChains(std::uint32_t& seed, std::uint64_t& firstChainAllocations) {
    for (const std::uint32_t last = seed + kChainSeeds; seed != last; ++seed) {
        BlastRun run = startBlasts(1, seed);
        if (run.bot->dead()) continue;
        run.script->finish();
        if (!play(*run.bot, kSettleFrames)) continue;
        const Blaster blaster;
        std::vector<engine::GameObject*> row;
        int chains = 0;
        while (chains < kWarmChains && readyRow(*run.bot, blaster, row)) {
            const std::uint64_t before = testsupport::allocations();
            Blaster::setOff(row.front());
            run.bot->step();
            if (chains++ == 0) firstChainAllocations = testsupport::allocations() - before;
            if (!play(*run.bot, kSettleFrames)) break;
        }
        if (chains == kWarmChains && !run.bot->dead()) return std::move(run.bot);
    }
    throw std::runtime_error("no level of " + std::to_string(kChainSeeds) + " seeds lasted through its warm-up chains");
}

void BM_BarrelChain(benchmark::State& state) {
    std::uint32_t seed = 1;
    std::uint64_t firstChain = 0;
    std::unique_ptr<autopilot::Autopilot> bot;
    std::unique_ptr<Blaster> blaster;
    try {
        bot = startChains(seed, firstChain);
        blaster = std::make_unique<Blaster>();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    std::uint64_t chains = 0, allocations = 0, blasts = 0, restarts = 0, spoiled = 0;
    std::chrono::steady_clock::duration chainTime{};
    std::vector<engine::GameObject*> row;
    for (auto _ : state) {
        state.PauseTiming();
        try {
            for (int tries = 0; !readyRow(*bot, *blaster, row); ++tries) {
                if (tries == kRowTries) throw std::runtime_error("no row lasted until it was set off");
                if (bot->dead()) {
                    blaster.reset();
                    bot.reset();
                    bot = startChains(++seed, firstChain);
                    blaster = std::make_unique<Blaster>();
                    ++restarts;
                } else {
                    ++spoiled;
                    play(*bot, kSettleFrames);
                }
            }
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            state.ResumeTiming();
            return;
        }
        state.ResumeTiming();

        const std::uint64_t before = countFrom();
        const auto chainStart = std::chrono::steady_clock::now();
        Blaster::setOff(row.front());
        chainTime += std::chrono::steady_clock::now() - chainStart;
        bot->step();
        allocations += countedSince(before);

        state.PauseTiming();
        ++chains;
        blasts += static_cast<std::uint64_t>(
            std::count_if(row.begin(), row.end(), [](const engine::GameObject* b) { return !b->activeSelf(); }));
        play(*bot, kSettleFrames);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(chains);
    // The benchmark's time is the whole frame of the chain; chain_us the damage call alone, chain and all.
    state.counters["chain_us"] = benchmark::Counter(std::chrono::duration<double, std::micro>(chainTime).count() / n);
    state.counters["allocs_per_chain"] = benchmark::Counter(static_cast<double>(allocations) / n);
    state.counters["blasts_per_chain"] = benchmark::Counter(static_cast<double>(blasts) / n);
    state.counters["first_chain_allocs"] = benchmark::Counter(static_cast<double>(firstChain));
    state.counters["restarts"] = benchmark::Counter(static_cast<double>(restarts));
    state.counters["spoiled"] = benchmark::Counter(static_cast<double>(spoiled));
}
BENCHMARK(BM_BarrelChain)->Unit(benchmark::kMicrosecond)->Iterations(100)->UseRealTime();

void BM_Level1Blasts(benchmark::State& state) {
    const int wave = static_cast<int>(state.range(0));
    std::uint32_t seed = 1;
    BlastRun run;
    try {
        run = startBlasts(wave, seed);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    std::uint64_t frames = 0, allocations = 0, blasts = 0, restarts = 0;
    std::uint64_t blastsAtStart = run.script->blasts();
    for (auto _ : state) {
        const std::uint64_t before = countFrom();
        run.script->beforeFrame();
        run.bot->step();
        allocations += countedSince(before);
        ++frames;
        if (run.bot->dead()) {
            state.PauseTiming();
            blasts += run.script->blasts() - blastsAtStart;
            run = BlastRun{};
            run = startBlasts(wave, ++seed);
            blastsAtStart = run.script->blasts();
            ++restarts;
            state.ResumeTiming();
        }
    }
    blasts += run.script->blasts() - blastsAtStart;
    const double f = static_cast<double>(frames);
    state.counters["game_s_per_s"] = benchmark::Counter(f * kFrameTime, benchmark::Counter::kIsRate);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations) / f);
    state.counters["blasts"] = benchmark::Counter(static_cast<double>(blasts));
    state.counters["restarts"] = benchmark::Counter(static_cast<double>(restarts));
}
// A fixed count of frames (ten minutes of game time): the allocation count is then the same run to run.
BENCHMARK(BM_Level1Blasts)->ArgName("wave")->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond)->Iterations(36000)->UseRealTime();

// The crowd series.
constexpr int kCrowdPool = 1000;             // zombies in the pool whatever the crowd [zombies]
constexpr int kCrowdWarmUpFrames = 1800;     // thirty seconds: the crowd has caught up with the character
constexpr float kCrowdSpeed = 3.5f;          // every zombie at the pace of wave 6 on [world units / s]
constexpr float kCircleRate = 0.4f;          // the character's turn along its circle [radians / s]

void command(sim::ScriptConsole& console, const std::string& line) {
    const nlohmann::json answer = console.run(line);
    if (answer.contains("error")) throw std::runtime_error(line + ": " + answer["error"].get<std::string>());
}

/// Level1 with a pool of `kCrowdPool` zombies of which `zombies` are in play.
class Crowd {
public:
    explicit Crowd(int zombies) {
        // Room in the navigation crowd for the whole pool (the game's default holds 512 agents).
        engine::NavWorld::Settings nav = engine::NavWorld::get().settings();
        nav.maxAgents = std::max(nav.maxAgents, kCrowdPool);
        engine::NavWorld::get().setSettings(nav);
        command(console_, "load Level1");
        engine::GameObject* pool = engine::GameObject::find("ZombiePool");
        if (!pool) throw std::runtime_error("Level1 has no ZombiePool");
        engine::Transform& pt = pool->transform();
        const std::size_t own = pt.childCount();
        // Harmless zombies: the level data's damages, which every copy takes along.
        for (std::size_t i = 0; i < own; ++i) {
            if (auto* ai = pt.child(i)->gameObject().getComponent<enemyAi>()) ai->DefaultDamage = ai->DefaultSPDamage = 0.0f;
        }
        // Copies spread from each spawn point toward the arena's centre, so they start on the ground.
        for (std::size_t k = own; k < static_cast<std::size_t>(kCrowdPool); ++k) {
            const engine::Transform& from = *pt.child(k % own);
            const float step = static_cast<float>(k / own) / static_cast<float>(kCrowdPool / own + 1);
            const glm::vec3 at = from.position() * (1.0f - 0.6f * step);
            engine::GameObject::instantiate(from.gameObject(), at, from.rotation(), &pt);
        }
        // The spawner's start runs the wave after the one set: the wave whose size is the crowd (5 x wave + 5).
        const int wave = (zombies - 5) / 5;
        if (5 * wave + 5 != zombies) throw std::runtime_error("a crowd is 5 x wave + 5 zombies");
        command(console_, "set ZombiePool ZombieSpawner CurrentWave " + std::to_string(wave - 1));
        frame();
        for (std::size_t i = 0; i < pt.childCount(); ++i) {
            engine::GameObject& z = pt.child(i)->gameObject();
            if (!z.activeSelf()) continue;
            ++active_;
            if (auto* ai = z.getComponent<enemyAi>()) ai->EnemyMoveSpeed = kCrowdSpeed;
        }
        if (active_ != zombies) throw std::runtime_error("the wave put " + std::to_string(active_) + " zombies in play");
        for (int i = 0; i < kCrowdWarmUpFrames; ++i) frame();
    }

    /// One frame, the character's controls set for it first.
    void frame() {
        const float a = kCircleRate * static_cast<float>(frames_++) * static_cast<float>(kFrameTime);
        engine::Input& input = engine::Input::get();
        input.setAxis("Horizontal", std::cos(a));
        input.setAxis("Vertical", std::sin(a));
        console_.engine().frame(static_cast<float>(kFrameTime));
    }
    int active() const { return active_; }

private:
    sim::ScriptConsole console_;
    int active_ = 0;
    std::uint64_t frames_ = 0;
};

void BM_Crowd(benchmark::State& state) {
    const int zombies = static_cast<int>(state.range(0));
    std::unique_ptr<Crowd> crowd;
    try {
        crowd = std::make_unique<Crowd>(zombies);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    std::uint64_t frames = 0, allocations = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const std::uint64_t before = countFrom();
        crowd->frame();
        allocations += countedSince(before);
        ++frames;
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(frames);
    state.counters["us_per_frame"] = benchmark::Counter(us);
    state.counters["us_per_zombie"] = benchmark::Counter(us / zombies);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(frames));
    state.counters["zombies"] = benchmark::Counter(crowd->active());
}
BENCHMARK(BM_Crowd)->ArgName("zombies")->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Arg(1000)
    ->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
