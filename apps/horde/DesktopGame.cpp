/*
 * Builds the running game around one engine and drives it until the loop ends. The engine is
 * either made here and given the game's content, or borrowed from a replay simulation; both ways
 * end in the same engine pointer, so window, renderer, sound and loop are attached without caring
 * which it is. Construction does all the fallible work and throws on failure, which means a
 * finished object is ready to run. During play, a hook after each frame compares the settings
 * revision with the last one seen and applies changes. Once the loop returns, the screenshot and
 * the JSON lines are produced while the engine and window are still alive.
 */
#include "apps/horde/DesktopGame.h"

#include "level/GameContent.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/horde/PauseOnFocusLoss.h"
#include "apps/horde/PlayReport.h"
#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/audio/SoundBank.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/core/TypeInfo.h"
#include "engine/input/Device.h"
#include "engine/platform/AppLoop.h"
#include "engine/platform/DesktopInput.h"
#include "engine/platform/InputScript.h"
#include "engine/platform/Window.h"
#include "engine/render/GlRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiRenderer.h"
#include "replay/Recorder.h"
#include "replay/Simulation.h"
#include "services/PlayerSettings.h"

namespace {

// Reads the whole file into memory as raw bytes; the stream-buffer iterators skip no whitespace. A
// file that cannot be opened throws, while an empty one gives an empty vector and is left for the
// simulation to judge.
std::vector<std::uint8_t> readReplay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open the replay " + file.string());
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

DesktopGame::DesktopGame(const Options& options) : options_(options) {
    std::string error;
    if (!options_.replay.empty()) {
        const std::vector<std::uint8_t> bytes = readReplay(options_.replay);
        replay::SimulateOptions sim;
        // The limit is only ever raised: with a limit of 1000, a file of 1500 bytes makes it 1500
        // and one of 400 leaves it at 1000.
        sim.maxBytes = std::max(sim.maxBytes, bytes.size());   // a file of the player's own
        sim.echoLog = true;
        // The simulation makes its own engine, so the sound bank goes in through this hook instead
        // of by a direct call as in the other branch.
        sim.prepare = [](engine::Engine& e) { engine::SoundBank::install(engine::AssetRegistry::of(e)); };
        replay_ = replay::Simulation::open(bytes, sim, error);
        if (!replay_) throw std::runtime_error(options_.replay.string() + ": " + error);
        // Borrowed: the simulation stays the owner and engine_ stays null, so EngineTeardown never
        // runs for a replay and the destructor does that work itself.
        game_ = &replay_->engine();
    } else {
        // std::make_unique cannot be used because its result carries the default deleter, not
        // EngineTeardown.
        engine_.reset(new engine::Engine());
        game_ = engine_.get();
        if (!installGameContent(*engine_, error)) throw std::runtime_error(error);
        engine::SoundBank::install(engine::AssetRegistry::of(*engine_));
        replay::Recorder::install(*engine_, {replay::Recorder::defaultFolder(), kReplaysKept});
    }

    engine::Window::Options windowOptions;
    windowOptions.width = options_.width;
    windowOptions.height = options_.height;
    // Either source is enough to open full screen, so a stored full screen setting holds even
    // without the command line flag.
    windowOptions.fullscreen = options_.fullscreen || services::PlayerSettings::load().fullScreen;
    window_ = std::make_unique<engine::Window>(windowOptions);
    input_ = std::make_unique<engine::DesktopInput>(*window_);
    if (replay_) {
        // The devices play no part; the device stays the one the run was recorded on.
        input_->feedsGame = false;
        engine::Device& device = engine::Device::get();
        device.setModelName("replay");
        device.setUiMode(replay_->header().television ? engine::UiMode::Television : engine::UiMode::Normal);
        device.resetTelevisionTest();
    } else {
        // The engine is looked up through game_ when the focus is lost. A replay gets no such
        // handler, so losing the focus does not open the pause screen in a recorded run.
        input_->onFocusLost = [this] { pauseOnFocusLoss(*game_); };
    }

    // The window's context is current: the renderer is made in it and draws into its back buffer.
    auto renderer = engine::GlRenderBackend::create(error);
    if (!renderer) throw std::runtime_error("cannot draw in the window: " + error);
    ui_ = std::make_unique<engine::UiRenderer>();
    // The overlay has to be set before the move below, which leaves the local pointer empty. The
    // renderer only borrows the UI renderer.
    renderer->setOverlay(ui_.get());
    engine::RenderSystem::get().setBackend(std::move(renderer));

    // Missing sound does not stop the start: sound_ stays null, audioName_ stays "null", and the
    // reason is logged as a warning.
    if (auto sound = engine::SdlAudioBackend::open(error)) {
        sound->setMixLevel(kMixLevel);
        // Keeps a plain pointer before ownership moves to the audio system; later volume changes
        // go through it.
        sound_ = sound.get();
        engine::AudioSystem::get().setBackend(std::move(sound));
        audioName_ = "sdl";
    } else {
        game_->log().warning(error);
    }

    if (!options_.inputScript.empty()) script_ = std::make_unique<engine::InputScript>(options_.inputScript);
    if (options_.report) report_ = std::make_unique<PlayReport>();

    loop_ = std::make_unique<engine::AppLoop>(*game_, *window_, *input_);
    // The loop's frame time is ignored here: each loop frame advances the recorded run by one
    // step, and the result of that step is handed back to the loop.
    if (replay_) loop_->runFrame = [this](float) { return replay_->step(); };
    loop_->maxFrames = options_.frames;
    loop_->fixedFrameTime = options_.frameTime;
    loop_->beforeEvents = [this](std::uint64_t frame) {
        if (script_) script_->inject(frame, *window_);
    };
    loop_->afterFrame = [this](std::uint64_t) {
        if (report_) report_->sample(*game_);
        // Comparing revisions keeps the settings from being loaded again on frames where nothing
        // changed.
        if (services::PlayerSettings::revision() != settingsSeen_) applySettings(false);
    };
    // Notes the current revision before the first frame, so the hook above does not take the
    // stored settings for a change and undo a full screen asked for on the command line.
    applySettings(true);
    if (replay_) return;   // its level is loaded

    // Outside a frame a load happens at once, so a broken first scene stops the start here.
    const engine::AsyncOperation load = options_.scene.empty() ? engine_->scenes().loadScene(0)
                                                               : engine_->scenes().loadScene(options_.scene);
    if (!load.ok()) {
        const std::string which = options_.scene.empty() ? std::string("the first scene of the build list") : "scene " + options_.scene;
        throw std::runtime_error("cannot load " + which + ": " + load.error());
    }
}

// Dropping the backend destroys the sound device while the engine's clips still exist. An engine
// without an audio system is simply deleted.
void DesktopGame::EngineTeardown::operator()(engine::Engine* e) const {
    if (auto* audio = e->findSystem<engine::AudioSystem>()) audio->setBackend(nullptr);
    delete e;
}

// For our own engine the body does nothing: members are destroyed in reverse order of declaration,
// and EngineTeardown silences the sound. A simulation has no such deleter, so its steps are
// spelled out.
DesktopGame::~DesktopGame() {
    if (replay_) {
        // As for our own engine: the sound device goes first, then the engine while the window lives.
        loop_.reset();
        if (auto* audio = replay_->engine().findSystem<engine::AudioSystem>()) audio->setBackend(nullptr);
        replay_.reset();
    }
}

void DesktopGame::applySettings(bool atStart) {
    settingsSeen_ = services::PlayerSettings::revision();
    const services::PlayerSettings settings = services::PlayerSettings::load();
    // The player's gain scales the fixed mix level: a gain of 0.5 gives 0.4 * 0.5 = 0.2.
    if (sound_) sound_->setMixLevel(kMixLevel * settings.volumeGain());
    if (atStart) return;   // the window was opened as the settings and the command line asked
    // The window only offers a toggle, so the states must be compared first; an unconditional call
    // would flip the window on every volume change.
    if (settings.fullScreen != window_->isFullscreen()) window_->toggleFullscreen();
}

float DesktopGame::outputLevel() const { return sound_ ? sound_->mixLevel() : 0.0f; }

bool DesktopGame::fullScreen() const { return window_->isFullscreen(); }

int DesktopGame::run() {
    const std::uint64_t frames = loop_->run();
    int status = 0;
    if (!options_.screenshot.empty()) {
        // The last frame's back buffer is gone after its swap: draw the final state once more.
        loop_->draw();
        std::string error;
        if (!window_->saveScreenshot(options_.screenshot, error)) {
            std::cerr << "horde: " << error << "\n";
            // A failed screenshot only changes the exit status; the report and the replay result
            // are still printed.
            status = 1;
        }
    }
    if (report_) {
        const glm::ivec2 size = window_->drawableSize();
        nlohmann::json extra = {
            {"framesRun", frames},
            {"window", {size.x, size.y}},
            {"audio", audioName_},
            {"render", engine::RenderSystem::get().backend().name()},
            {"controllers", input_->controllerCount()},
            {"television", engine::Device::DoesNotHaveTouch()},
        };
        std::cout << report_->toJson(*game_, extra).dump() << std::endl;
    }
    // The replay result is a JSON object on a line of its own, so a replay run with a report
    // prints two lines, the report first.
    if (replay_) {
        const replay::RunOutcome o = replay_->outcome();
        std::cout << nlohmann::json{{"replay", options_.replay.string()}, {"level", o.level}, {"score", o.score},
                                    {"wave", o.wave}, {"kills", o.kills}, {"frames", o.frames},
                                    {"complete", replay_->done()}}
                         .dump()
                  << std::endl;
    }
    return status;
}
