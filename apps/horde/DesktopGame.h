#pragma once
// The game on the desktop: one engine, its window, devices and sound, the level data, and the main loop.
// Start-up: every type level data may name, the scene loader, the animator controllers, the synthesised
// sounds, the SDL sound device (silent with a warning when there is none), the GL renderer with the UI
// over it; then the
// first scene of the build list (or the one asked for) and the loop until the window closes. The player's
// sound level and full screen (PlayerSettings) apply from the start and whenever the settings panel
// changes them.
//
// Owns everything it makes and takes it down in the safe order: sound first (the device reads the
// clips), then the engine (its renderer needs the GL context), then the devices and the window; a start
// that fails half-way takes down what it made in the same order.
//
// Every level run is recorded (replay/Recorder.h) and the newest runs are kept under the user data
// folder's horde/replays. With a replay to play, the engine is the replay's own, re-simulating the
// recorded run frame by frame in the window.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace engine {
class AppLoop;
class DesktopInput;
class Engine;
class InputScript;
class SdlAudioBackend;
class UiRenderer;
class Window;
}  // namespace engine

class PlayReport;

namespace replay { class Simulation; }

class DesktopGame {
public:
    /// The level of the game's whole mix: the synthesised bank at full level clips when a fight's loudest
    /// sounds meet (an explosion, shots and deaths at once); this leaves them headroom.
    static constexpr float kMixLevel = 0.4f;
    /// Recorded level runs kept in the replay folder; older ones go.
    static constexpr std::size_t kReplaysKept = 20;

    struct Options {
        std::string scene;                   ///< Scene to start in; empty: the build list's first.
        std::uint64_t frames = 0;            ///< Quit after this many frames [0 = when the window closes].
        std::filesystem::path screenshot;    ///< PNG of the last frame, written at exit; empty: none.
        std::filesystem::path inputScript;   ///< Recorded device events to play (InputScript); empty: none.
        bool report = false;                 ///< Print a JSON report of the run on standard output at exit.
        float frameTime = 0.0f;              ///< Game time of every frame [s, 0 < t <= 0.1; 0 = real time].
        bool fullscreen = false;
        int width = 1280;                    ///< [screen coordinates, > 0]
        int height = 720;                    ///< [screen coordinates, > 0]
        /// A recorded level run (horde-sim bot --record, or a replay the game kept) to play back in the
        /// window instead of the game; the devices then only close the window. Empty: play.
        std::filesystem::path replay;
    };

    /// Starts everything up to the first scene; throws std::runtime_error with the reason (no display,
    /// a broken scene or content file, an unreadable input script).
    explicit DesktopGame(const Options& options);
    ~DesktopGame();
    DesktopGame(const DesktopGame&) = delete;
    DesktopGame& operator=(const DesktopGame&) = delete;

    /// Runs the loop, then writes the screenshot and the report; the process exit status (0, or 1 when
    /// the screenshot could not be written).
    int run();

    /// The sound device's level now: the game's mix level times the player's sound level; 0 without a device.
    float outputLevel() const;
    /// Whether the window fills the screen now.
    bool fullScreen() const;

private:
    /// Ends an engine with its sound device first: the device's thread reads the clips that the engine's
    /// asset registry owns and frees before its systems.
    struct EngineTeardown {
        void operator()(engine::Engine* e) const;
    };

    /// Takes up the player's settings that the program itself carries out (the sound level, full screen)
    /// when they changed since the last look; `atStart` keeps a full screen asked for on the command line.
    void applySettings(bool atStart);

    // Declared in the order of taking down, last first, which also holds when the constructor throws:
    // the engine (whose renderer frees its GL objects) goes while the window's context still exists.
    Options options_;
    std::unique_ptr<engine::Window> window_;
    std::unique_ptr<engine::DesktopInput> input_;
    std::unique_ptr<engine::UiRenderer> ui_;   ///< The renderer's overlay; borrowed by it, so it goes after.
    std::unique_ptr<engine::Engine, EngineTeardown> engine_;
    std::unique_ptr<replay::Simulation> replay_;   ///< Owns the engine when a replay plays.
    engine::Engine* game_ = nullptr;               ///< The engine in use: engine_'s or replay_'s.
    std::unique_ptr<engine::AppLoop> loop_;
    std::unique_ptr<engine::InputScript> script_;
    std::unique_ptr<PlayReport> report_;
    std::string audioName_ = "null";
    engine::SdlAudioBackend* sound_ = nullptr;   ///< The sound device, owned by the engine's audio; null when silent.
    std::uint64_t settingsSeen_ = 0;             ///< PlayerSettings::revision() when last taken up.
};
