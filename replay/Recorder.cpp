/*
 * Captures a level run as its starting state plus the input frames that follow, and encodes both
 * into one replay that stays in memory and, when a folder is set, also goes to disk. A call to
 * install has to come first, because begin dereferences the engine pointer stored there. Scene
 * callbacks open and close a run while the input tap feeds frames in between, and recording_
 * decides whether a frame is kept and whether there is a run to close.
 */
#include "replay/Recorder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/AssetRegistry.h"
#include "engine/input/Device.h"
#include "frontend/_GLOBAL.h"
#include "replay/ReplayFormat.h"
#include "replay/ReplayRun.h"
#include "services/GameState.h"
#include "services/PreferenceKeys.h"
#include "services/PreferenceStore.h"

namespace replay {

Recorder& Recorder::install(engine::Engine& engine, const Options& options) {
    Recorder& r = engine.system<Recorder>();
    r.engine_ = &engine;
    r.options_ = options;
    // With 0 the pruning loop in save would delete the run it has just written.
    if (r.options_.keep == 0) r.options_.keep = 1;
    engine.system<engine::Input>().setTap(&r);
    return r;
}

Recorder& Recorder::install(engine::Engine& engine) { return install(engine, Options{}); }

// With no store path the result is empty, and save takes an empty folder to mean that no file is
// written.
std::filesystem::path Recorder::defaultFolder() {
    const std::filesystem::path store = services::PreferenceStore::defaultPath();
    return store.empty() ? std::filesystem::path() : store.parent_path() / "replays";
}

Recorder::~Recorder() = default;

void Recorder::shutdown() {
    finish();
    if (engine_) {
        if (auto* input = engine_->findSystem<engine::Input>()) input->setTap(nullptr);
    }
}

// A run still open is closed first, since begin overwrites its header and frames. Scenes that are
// not levels leave it running.
void Recorder::sceneStarting(engine::Scene& scene) {
    if (!isLevelScene(scene.name())) return;
    finish();
    begin(scene);
}

void Recorder::sceneUnloading(engine::Scene& scene) {
    if (recording_ && &scene == level_) finish();
}

void Recorder::begin(engine::Scene& scene) {
    engine::Engine& e = *engine_;
    engine::Input& input = e.system<engine::Input>();
    // Whatever was noted before the level existed is no part of its run.
    input.setTap(this);
    // The random, clock and input states must be taken before the first frame is kept: the frames
    // only make sense from that starting point.
    header_ = ReplayHeader{};
    header_.contentHash = contentHash(engine::AssetRegistry::of(e).contentRoot());
    header_.level = scene.name();
    header_.random = e.random().state();
    header_.time = e.time().state();
    header_.input = input.state();
    header_.television = engine::Device::DoesNotHaveTouch();
    header_.storedKills = services::GameState::getInt(services::keys::ZombiesKilled, 0);
    header_.storedCredits = services::GameState::getInt(services::keys::GameCredits, 0);
    header_.wallet = _GLOBAL::GAME_CREDITS;
    header_.costume = services::GameState::getInt(services::keys::CurrentCostume, 0);
    header_.hair = services::GameState::getInt(services::keys::CurrentHair, 0);
    frames_.clear();
    level_ = &scene;
    recording_ = true;
}

void Recorder::inputFrame(const engine::InputFrame& frame) {
    if (recording_) frames_.write(frame);
}

// Encodes the run so far without ending it; between runs the result is empty, even though last_
// still holds the previous one.
std::vector<std::uint8_t> Recorder::current() const {
    if (!recording_) return {};
    return encodeReplay(header_, frames_);
}

void Recorder::finish() {
    if (!recording_) return;
    // Encoding comes before save, which writes last_ and reads the level name from header_.
    // Clearing recording_ makes a second call, as from shutdown after an unload, do nothing.
    last_ = encodeReplay(header_, frames_);
    recording_ = false;
    level_ = nullptr;
    save();
}

void Recorder::save() {
    // Stays empty if a later step fails, so it never names an older run's file.
    lastFile_.clear();
    if (options_.folder.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(options_.folder, ec);
    if (ec) {
        lastError_ = "cannot make the replay folder " + options_.folder.string() + ": " + ec.message();
        engine::Log::get().warning(lastError_);
        return;
    }
    // Named by the wall clock (the name is for the player; nothing in play reads it) and a count of the
    // runs ended in the same second, so that names sort in the order the runs ended.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // UTC keeps the names in order across time zone and daylight saving changes.
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string prefix = "run-" + std::string(stamp) + "-";
    int sameSecond = 0;
    for (const auto& entry : fs::directory_iterator(options_.folder, ec)) {
        if (entry.path().filename().string().starts_with(prefix)) ++sameSecond;
    }
    char count[16];
    // Two files already carrying this second's prefix give 0002; the zero padding makes text order
    // match number order.
    std::snprintf(count, sizeof count, "%04d", sameSecond);
    const fs::path file = options_.folder / (prefix + count + "-" + header_.level + ".hrpl");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(last_.data()), static_cast<std::streamsize>(last_.size()));
        if (!out) {
            lastError_ = "cannot write the replay " + file.string();
            engine::Log::get().warning(lastError_);
            return;
        }
    }
    lastFile_ = file;
    // The newest `keep` stay: names sort by time.
    std::vector<fs::path> runs;
    for (const auto& entry : fs::directory_iterator(options_.folder, ec)) {
        const std::string name = entry.path().filename().string();
        // Other files in the folder are never candidates for deletion.
        if (entry.is_regular_file() && name.starts_with("run-") && entry.path().extension() == ".hrpl") runs.push_back(entry.path());
    }
    std::sort(runs.begin(), runs.end());
    // With 5 runs and keep at 3, indexes 0 and 1 go. Adding keep to i, not subtracting it from the
    // size, avoids unsigned wrap-around when there are fewer runs than keep.
    for (std::size_t i = 0; i + options_.keep < runs.size(); ++i) fs::remove(runs[i], ec);
}

std::vector<std::uint8_t> currentRecording(engine::Engine& engine) {
    Recorder* r = engine.findSystem<Recorder>();
    return r ? r->current() : std::vector<std::uint8_t>{};
}

}  // namespace replay
