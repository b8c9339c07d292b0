#include "apps/horde/DesktopGame.h"

#include "level/GameContent.h"

#include <iostream>
#include <stdexcept>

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
#include "services/PlayerSettings.h"

DesktopGame::DesktopGame(const Options& options) : options_(options) {
    engine_.reset(new engine::Engine());
    std::string error;
    if (!installGameContent(*engine_, error)) throw std::runtime_error(error);
    engine::SoundBank::install(engine::AssetRegistry::of(*engine_));

    engine::Window::Options windowOptions;
    windowOptions.width = options_.width;
    windowOptions.height = options_.height;
    windowOptions.fullscreen = options_.fullscreen || services::PlayerSettings::load().fullScreen;
    window_ = std::make_unique<engine::Window>(windowOptions);
    input_ = std::make_unique<engine::DesktopInput>(*window_);
    input_->onFocusLost = [this] { pauseOnFocusLoss(*engine_); };

    // The window's context is current: the renderer is made in it and draws into its back buffer.
    auto renderer = engine::GlRenderBackend::create(error);
    if (!renderer) throw std::runtime_error("cannot draw in the window: " + error);
    ui_ = std::make_unique<engine::UiRenderer>();
    renderer->setOverlay(ui_.get());
    engine::RenderSystem::get().setBackend(std::move(renderer));

    if (auto sound = engine::SdlAudioBackend::open(error)) {
        sound->setMixLevel(kMixLevel);
        sound_ = sound.get();
        engine::AudioSystem::get().setBackend(std::move(sound));
        audioName_ = "sdl";
    } else {
        engine_->log().warning(error);
    }

    if (!options_.inputScript.empty()) script_ = std::make_unique<engine::InputScript>(options_.inputScript);
    if (options_.report) report_ = std::make_unique<PlayReport>();

    loop_ = std::make_unique<engine::AppLoop>(*engine_, *window_, *input_);
    loop_->maxFrames = options_.frames;
    loop_->fixedFrameTime = options_.frameTime;
    loop_->beforeEvents = [this](std::uint64_t frame) {
        if (script_) script_->inject(frame, *window_);
    };
    loop_->afterFrame = [this](std::uint64_t) {
        if (report_) report_->sample(*engine_);
        if (services::PlayerSettings::revision() != settingsSeen_) applySettings(false);
    };
    applySettings(true);

    // Outside a frame a load happens at once, so a broken first scene stops the start here.
    const engine::AsyncOperation load = options_.scene.empty() ? engine_->scenes().loadScene(0)
                                                               : engine_->scenes().loadScene(options_.scene);
    if (!load.ok()) {
        const std::string which = options_.scene.empty() ? std::string("the first scene of the build list") : "scene " + options_.scene;
        throw std::runtime_error("cannot load " + which + ": " + load.error());
    }
}

void DesktopGame::EngineTeardown::operator()(engine::Engine* e) const {
    if (auto* audio = e->findSystem<engine::AudioSystem>()) audio->setBackend(nullptr);
    delete e;
}

DesktopGame::~DesktopGame() = default;

void DesktopGame::applySettings(bool atStart) {
    settingsSeen_ = services::PlayerSettings::revision();
    const services::PlayerSettings settings = services::PlayerSettings::load();
    if (sound_) sound_->setMixLevel(kMixLevel * settings.volumeGain());
    if (atStart) return;   // the window was opened as the settings and the command line asked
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
        std::cout << report_->toJson(*engine_, extra).dump() << std::endl;
    }
    return status;
}
