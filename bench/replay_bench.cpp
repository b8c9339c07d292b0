// Replays verified: how fast a recorded run re-simulates headless on one core, and how large a recording
// of play is.
//
// BM_VerifyAtWave10: the autopilot plays the first arena from wave 10 (a copy of the shipped content
// whose spawner starts at wave 9, so its start spawns the tenth; a level designer's edit, which the
// replay's content hash carries) until it dies, recorded; each iteration verifies that recording with
// replay::simulate as horde-server does: a fresh engine, the level loaded, every frame re-run. Reports
// game seconds verified per wall-clock second (game_s_per_s; the target is 300, so that ten minutes
// verify in two seconds), the run's game seconds, wave and kills, and its recording's KiB per minute.
//
// BM_RecordingSize: the recording of the autopilot's play of the first arena from its start, three
// minutes or until its death: KiB per minute of play (the target is 20).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "autopilot/Autopilot.h"
#include "engine/core/Engine.h"
#include "level/GameContent.h"
#include "replay/Recorder.h"
#include "replay/ReplayRun.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

/// A copy of the installed content whose first arena starts at `wave`.
fs::path contentFromWave(const fs::path& folder, int wave) {
    const fs::path root = folder / "content";
    fs::copy(gameContentRoot(), root, fs::copy_options::recursive);
    const fs::path level = root / "scenes" / "Level1.json";
    nlohmann::json scene = nlohmann::json::parse(std::ifstream(level));
    bool set = false;
    for (auto& object : scene["objects"]) {
        if (object.value("name", "") != "ZombiePool") continue;
        for (auto& component : object["components"]) {
            if (component.value("type", "") == "ZombieSpawner") {
                component["fields"]["CurrentWave"] = wave - 1;
                set = true;
            }
        }
    }
    if (!set) throw std::runtime_error(level.string() + ": no ZombiePool with a ZombieSpawner");
    std::ofstream(level) << scene.dump(1);
    return root;
}

struct Recording {
    std::vector<std::uint8_t> bytes;
    double gameSeconds = 0.0;
};

Recording record(const fs::path& contentRoot, double seconds) {
    autopilot::Autopilot::Options o;
    o.level = 1;
    o.seed = 1;
    o.seconds = seconds;
    o.afterDeath = autopilot::Autopilot::AfterDeath::Stop;
    o.contentRoot = contentRoot;
    o.prepare = [](engine::Engine& e) { replay::Recorder::install(e); };
    autopilot::Autopilot bot(o);
    bot.run();
    Recording r;
    r.bytes = replay::currentRecording(bot.engine());
    r.gameSeconds = bot.report(1.0).gameSeconds;
    return r;
}

void BM_VerifyAtWave10(benchmark::State& state) {
    testsupport::TempFolder folder("horde-replay-bench");
    Recording run;
    fs::path content;
    try {
        content = contentFromWave(folder.path(), 10);
        run = record(content, 600.0);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    replay::SimulateOptions options;
    options.contentRoot = content;
    replay::ReplayCheck check;
    double verified = 0.0;
    for (auto _ : state) {
        check = replay::simulate(run.bytes, options);
        if (!check.ok) {
            state.SkipWithError(check.error.c_str());
            return;
        }
        verified += check.run.gameTime;
    }
    state.counters["game_s_per_s"] = benchmark::Counter(verified, benchmark::Counter::kIsRate);
    state.counters["run_game_s"] = check.run.gameTime;
    state.counters["wave"] = check.run.wave;
    state.counters["kills"] = check.run.kills;
    state.counters["KiB_per_min"] = static_cast<double>(run.bytes.size()) / 1024.0 / (check.run.gameTime / 60.0);
}
BENCHMARK(BM_VerifyAtWave10)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_RecordingSize(benchmark::State& state) {
    Recording run;
    for (auto _ : state) run = record(gameContentRoot(), 180.0);
    const double minutes = run.gameSeconds / 60.0;
    state.counters["KiB_per_min"] = static_cast<double>(run.bytes.size()) / 1024.0 / minutes;
    state.counters["run_game_s"] = run.gameSeconds;
    state.counters["bytes"] = static_cast<double>(run.bytes.size());
}
BENCHMARK(BM_RecordingSize)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
