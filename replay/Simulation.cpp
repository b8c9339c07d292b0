/*
 * Rebuilds a recorded run inside a private engine. `open` refuses bad input first, then takes over
 * the thread's store, game service and wallet, loads the level and lets `StartRestorer` put the
 * recorded start back while it loads. `step` then feeds one frame's input and advances the engine
 * by the recorded length, and `outcome` reads the figures and the scene hash. `Impl` owns
 * everything and hands the thread back when it is destroyed, which also covers an `open` that
 * fails halfway.
 */
#include "replay/Simulation.h"

#include "replay/SceneHash.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Device.h"
#include "engine/input/Input.h"
#include "engine/ui/UiInputModule.h"
#include "frontend/_GLOBAL.h"
#include "level/GameContent.h"
#include "level/spawner/ZombieSpawner.h"
#include "services/GameService.h"
#include "services/PreferenceKeys.h"
#include "services/PreferenceStore.h"

namespace replay {

namespace {

/// Keeps what a re-simulated level reports; nothing reaches the player's records or the network.
class KeptGameService : public services::GameService {
public:
    void UnlockAchievement(std::string_view) override {}
    // Kept in the order posted, without the board's name; `postedScores` hands out this list.
    void PostScore(std::string_view, std::int64_t score) override { posted.push_back(score); }
    bool IsPlayerSignedIn() override { return false; }
    std::vector<std::int64_t> posted;
};

struct Figures {
    bool seen = false;
    std::int64_t score = 0;
    int wave = 0, kills = 0;
};

/// The level's figures now; `seen` false when it has no spawner.
Figures figuresOf(engine::Scene& level, std::int32_t storedKills) {
    Figures f;
    for (std::size_t i = 0; i < level.rootCount(); ++i) {
        if (auto* spawner = level.root(i)->getComponentInChildren<ZombieSpawner>(true)) {
            // Subtracting the kills stored before the run leaves this run's own: a counter at 135
            // with 120 stored gives 15.
            f = {true, spawner->GAME_SCORE, spawner->CurrentWave, spawner->ZombiesKilled - storedKills};
            break;
        }
    }
    return f;
}

/// Puts the recorded start back at the moment the level starts, as the recorder took it, and keeps the
/// level's figures when it unloads (a run left by the menu button ends with the menu's load).
class StartRestorer : public engine::EngineSystem {
public:
    const ReplayHeader* header = nullptr;
    bool done = false;
    Figures atUnload;
    void sceneUnloading(engine::Scene& scene) override {
        // Before `done` the recorded start was not in place, so figures from such a scene would
        // not belong to the replay.
        if (done && header && scene.name() == header->level) atUnload = figuresOf(scene, header->storedKills);
    }
    void sceneStarting(engine::Scene& scene) override {
        // Acts on the first matching start only: if the level is loaded again during the run,
        // clocks and generator must run on and not jump back to the recorded start.
        if (done || !header || scene.name() != header->level) return;
        engine::Engine& e = engine::Engine::current();
        e.random().restore(header->random);
        e.time().restore(header->time);
        e.system<engine::Input>().restore(header->input);
        done = true;
    }
};

// `mkdtemp` creates the folder and overwrites the X's in place, so `pattern` holds the real name
// afterwards. Failure is thrown, not returned.
std::filesystem::path makeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "horde-replay-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::system_error(errno, std::generic_category(), "cannot make a folder for the replay's store");
    }
    return pattern;
}

}  // namespace

struct Simulation::Impl {
    std::vector<std::uint8_t> bytes;
    ParsedReplay parsed;
    std::unique_ptr<FrameReader> reader;
    std::filesystem::path folder;
    std::unique_ptr<services::PreferenceStore> store;
    KeptGameService service;
    std::unique_ptr<engine::Engine> engine;
    engine::InputFrame frame;
    std::int32_t savedWallet = 0;
    engine::Mesh* savedHair = nullptr;
    bool ownsThread = false;   ///< The store, the service and the wallet of this thread are the simulation's.
    services::PreferenceStore* savedStore = nullptr;
    services::GameService* savedService = nullptr;

    // The order matters. The engine goes first, while the store, service and globals it ran with
    // are still there. The thread's former store and service come back before `store` is freed, so
    // the thread is not left pointing at a dead object. The folder goes last, once the database in
    // it is closed.
    ~Impl() {
        engine.reset();
        // False when `open` gave up before the takeover; the saved values are then only defaults
        // and must not be written back.
        if (ownsThread) {
            services::GameService::useOnThisThread(savedService);
            services::PreferenceStore::useOnThisThread(savedStore);
            _GLOBAL::GAME_CREDITS = savedWallet;
            _GLOBAL::HAIR = savedHair;
        }
        store.reset();
        if (!folder.empty()) {
            std::error_code ec;
            // The overload with an error code does not throw on a failed removal, which in a
            // destructor would end the program.
            std::filesystem::remove_all(folder, ec);
        }
    }
};

Simulation::Simulation(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the `unique_ptr` needs the complete `Impl`, which the header
// only declares.
Simulation::~Simulation() = default;

// Checks run before anything on the thread is changed. Each `return nullptr` destroys `impl`,
// whose destructor undoes whatever was done so far.
std::unique_ptr<Simulation> Simulation::open(std::span<const std::uint8_t> bytes, const SimulateOptions& options,
                                             std::string& error) {
    if (bytes.size() > options.maxBytes) {
        error = "replay too large: " + std::to_string(bytes.size()) + " bytes, at most " + std::to_string(options.maxBytes);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    // Parsing works on this copy, so the caller's buffer need not outlive the call.
    impl->bytes.assign(bytes.begin(), bytes.end());
    std::string why;
    if (!parseReplay(impl->bytes, impl->parsed, why)) {
        error = "malformed replay: " + why;
        return nullptr;
    }
    // A `maxFrames` of 0 means no limit on frames; `maxBytes` has no such exception.
    if (options.maxFrames != 0 && impl->parsed.frames > options.maxFrames) {
        error = "replay too large: " + std::to_string(impl->parsed.frames) + " frames, at most " +
                std::to_string(options.maxFrames);
        return nullptr;
    }
    // Every frame is read once before anything runs: a malformed one is refused without simulating.
    {
        FrameReader check(impl->parsed.frameBytes, impl->parsed.frames);
        engine::InputFrame f;
        // `next` returns false both at the end and on a bad frame; only a non-empty `why` tells
        // them apart. With 41 frames read, the message names frame 42.
        while (check.next(f, why)) {}
        if (!why.empty()) {
            error = "malformed replay: frame " + std::to_string(check.framesRead() + 1) + ": " + why;
            return nullptr;
        }
        if (!check.exhausted()) {
            error = "malformed replay: bytes left over after the last frame";
            return nullptr;
        }
    }
    const std::filesystem::path root = options.contentRoot.empty() ? gameContentRoot() : options.contentRoot;
    if (root.empty()) {
        error = "replay does not run: " + gameContentMissing();
        return nullptr;
    }
    const std::string hash = contentHash(root);
    const ReplayHeader& h = impl->parsed.header;
    if (h.contentHash != hash) {
        error = "replay of other content: recorded with " + h.contentHash + ", this content is " + hash;
        return nullptr;
    }

    impl->folder = makeFolder();
    impl->store = std::make_unique<services::PreferenceStore>(impl->folder / "preferences.sqlite3");
    // Saved before `ownsThread` is set, because from then on the destructor writes these values
    // back.
    impl->savedWallet = _GLOBAL::GAME_CREDITS;
    impl->savedHair = _GLOBAL::HAIR;
    impl->ownsThread = true;
    impl->savedStore = services::PreferenceStore::useOnThisThread(impl->store.get());
    impl->savedService = services::GameService::useOnThisThread(&impl->service);
    services::PreferenceStore& store = *impl->store;
    // The recorded values must be in the store before the wallet and the level are loaded, so that
    // reads find them and not the defaults.
    store.setInt(services::keys::ZombiesKilled, h.storedKills);
    store.setInt(services::keys::GameCredits, h.storedCredits);
    store.setInt(services::keys::CurrentCostume, h.costume);
    store.setInt(services::keys::CurrentHair, h.hair);
    _GLOBAL::HAIR = nullptr;
    _GLOBAL::GAME_CREDITS = 0;
    // A wallet that differed from the stored credits at the start, say 250 against 200, cannot
    // come from the store and is set directly.
    if (h.wallet == h.storedCredits) _GLOBAL::LOAD_GAME_CREDITS();
    else _GLOBAL::GAME_CREDITS = h.wallet;

    impl->engine = std::make_unique<engine::Engine>();
    engine::Engine& e = *impl->engine;
    e.log().setEcho(options.echoLog);
    std::string contentError;
    if (!installGameContent(e, root, contentError)) e.log().error("content: " + contentError);
    engine::Device& device = engine::Device::get();
    device.setModelName("replay");
    device.setUiMode(h.television ? engine::UiMode::Television : engine::UiMode::Normal);
    device.resetTelevisionTest();
    // Runs with the content installed but no level loaded yet, so the caller can still set things
    // up ahead of the scene's start.
    if (options.prepare) options.prepare(e);
    // Must exist before `loadScene`, or it would miss the level's start. The header it points to
    // lives in the heap-allocated `Impl`, so moving `impl` into the `Simulation` leaves the
    // pointer valid.
    StartRestorer& restorer = e.system<StartRestorer>();
    restorer.header = &impl->parsed.header;
    engine::AsyncOperation op = e.scenes().loadScene(h.level, engine::LoadMode::Single);
    // A load that succeeds is not enough: without `done` the level would have started from this
    // engine's own clocks and random state.
    if (!op.ok() || !restorer.done) {
        error = "replay does not run: " + (op.error().empty() ? "scene " + h.level + " did not load" : op.error());
        return nullptr;
    }
    // A fresh reader, since the one used for checking has already run to the end.
    impl->reader = std::make_unique<FrameReader>(impl->parsed.frameBytes, impl->parsed.frames);
    return std::unique_ptr<Simulation>(new Simulation(std::move(impl)));
}

// Input goes in before `frame`, so the frame that runs sees it: immediate events in recorded
// order, then keys, then axes.
bool Simulation::step() {
    Impl& s = *impl_;
    std::string why;
    if (!s.reader->next(s.frame, why)) return false;
    engine::Engine& e = *s.engine;
    engine::Input& input = e.system<engine::Input>();
    for (const auto& i : s.frame.immediates) {
        if (i.kind == engine::InputFrame::Immediate::Kind::InputKind) {
            input.noteInputKind(i.inputKind);
            continue;
        }
        // Looked up anew for each event, as an earlier one may have changed which module is
        // current. With none, the pointer event is dropped.
        engine::UiInputModule* module = engine::UiInputModule::current();
        if (!module) continue;
        const glm::vec2 at(i.x, i.y);
        switch (i.phase) {
            case engine::PointerPhase::Down: module->pointerDown(i.pointer, at); break;
            case engine::PointerPhase::Move: module->pointerMove(i.pointer, at); break;
            case engine::PointerPhase::Up: module->pointerUp(i.pointer, at); break;
        }
    }
    for (const auto& k : s.frame.keys) {
        if (k.down) input.pressKey(k.code, k.source);
        else input.releaseKey(k.code, k.source);
    }
    for (const auto& a : s.frame.axes) {
        // An axis no longer fed is cleared for its source, which is not the same as feeding it the
        // value 0.
        if (a.fed) input.setAxis(a.axis, a.value, a.source);
        else input.clearAxis(a.axis, a.source);
    }
    // The recorded length replaces measured time, so the machine's speed has no influence on the
    // run.
    e.frame(s.frame.length);
    return true;
}

bool Simulation::done() const { return impl_->reader->atEnd(); }
std::uint64_t Simulation::framesRun() const { return impl_->reader->framesRead(); }
std::uint64_t Simulation::frames() const { return impl_->parsed.frames; }
engine::Engine& Simulation::engine() { return *impl_->engine; }
const ReplayHeader& Simulation::header() const { return impl_->parsed.header; }
const std::vector<std::int64_t>& Simulation::postedScores() const { return impl_->service.posted; }

RunOutcome Simulation::outcome() {
    Impl& s = *impl_;
    RunOutcome o;
    o.level = s.parsed.header.level;
    o.frames = s.reader->framesRead();
    // The clock was restored to the recorded start, not to zero: a start at 3.5 and a clock now at
    // 63.5 give 60.
    o.gameTime = s.engine->time().time() - s.parsed.header.time.time;
    Figures f;
    // While the level is loaded its spawner is read live; after it has unloaded, the figures kept
    // at that moment stand in.
    if (engine::Scene* level = s.engine->scenes().getSceneByName(o.level)) f = figuresOf(*level, s.parsed.header.storedKills);
    else f = s.engine->system<StartRestorer>().atUnload;
    o.score = f.score;
    o.wave = f.wave;
    o.kills = f.kills;
    o.sceneHash = sceneHash(*s.engine);
    return o;
}

}  // namespace replay
