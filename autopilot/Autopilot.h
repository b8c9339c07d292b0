#pragma once
// The autopilot: plays a level through the player's controls only: the "Horizontal" and "Vertical" axes
// as a pad feeds them, keys by the engine's key numbers (Space fires, a double tap of the left or right
// arrow switches weapons, Escape opens the pause screen, Enter submits the selected button) and pointer
// presses on the screen's buttons through the UI input module, so every shot and every weapon change goes
// through the HUD as a player's would. It reads the scene freely (positions, damage, ammunition, the
// HUD's buttons and texts) but never sets a field or calls an operation, so what it achieves is what a
// player could. Its decisions depend on the scene and the seed alone, never on the wall clock: the same
// level and seed give the same run, and another seed another one.
//
// The policy: keep running (Steering), fire the best ray weapon it has whenever one is ready and a zombie
// is in reach and sight (FireControl), and as kinds unlock throw, fire and place explosives (Tactics).
// Once in the first life it pauses and resumes. From the give-up time on it neither runs nor shoots: it
// walks up to the nearest zombie, and so dies soon after.
//
// After a death it waits for the game-over screen (three seconds of game time), reads its texts and then
// restarts, returns to the menu or stops, as asked. A run ends when its game time is over, at the menu,
// or on the game-over screen: after `AfterDeath::Stop`, after a death past the give-up time (the planned
// end of a run), and when the time runs out while the character lies dead.
//
// From the menu (`fromMenu`), the run starts in the scene "Menu" instead: the menu pilot (MenuPilot) buys
// what the balance affords and starts an arena, the autopilot plays it as above, and every run ends by
// the screen's menu button back in the menu, which starts the next run, `runs` times. The run's own time
// (`seconds`, the give-up time) counts from each arena's start; a run whose time is over while the
// character lives leaves through the pause screen's menu button. The pause comes once, in the first run.
//
// Owns its engine and a preference store of its own in a fresh temporary folder, removed at the end: a
// run neither reads nor changes the player's progress.
#include <cstdint>
#include <functional>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <random>

#include <glm/vec3.hpp>

#include "autopilot/ArenaView.h"
#include "autopilot/Controls.h"
#include "autopilot/FireControl.h"
#include "autopilot/GunState.h"
#include "autopilot/LevelBinding.h"
#include "autopilot/MenuPilot.h"
#include "autopilot/RunReport.h"
#include "autopilot/RunWatch.h"
#include "autopilot/Steering.h"
#include "autopilot/Tactics.h"
#include "services/PlayerSettings.h"

namespace engine { class Engine; }

namespace autopilot {

class Autopilot {
public:
    /// What the autopilot does on the game-over screen of a death before the give-up time.
    enum class AfterDeath { Restart, Menu, Stop };

    struct Options {
        int level = 1;               ///< Plays the scene "Level" followed by this number [>= 1].
        double seconds = 300.0;      ///< Game time to play at most [seconds, > 0].
        std::uint32_t seed = 1;      ///< Seeds the engine's random generator and the autopilot's own choices.
        bool echoLog = false;        ///< Also echo the engine's log lines to stderr.
        AfterDeath afterDeath = AfterDeath::Restart;
        /// Game time from which the autopilot stops evading [s, >= 0]; never unless set.
        double giveUp = std::numeric_limits<double>::infinity();
        /// Written under "ZombiesKilled" into the run's fresh store before the level loads [>= 0]; below 0
        /// the store starts without it.
        int storedKills = -1;
        /// Written under "GAME_CREDITS" into the run's fresh store before the first scene loads [>= 0];
        /// below 0 the store starts without it.
        int storedCredits = -1;
        /// Starts in the menu and plays what the menu pilot starts from there, `runs` times.
        /// The player's settings, written into the run's fresh store before the first scene loads; none:
        /// the defaults. They change only how the run looks, never how it plays.
        std::optional<services::PlayerSettings> settings;
        bool fromMenu = false;
        int runs = 1;                ///< Arenas started from the menu [>= 1]; with `fromMenu` only.
        /// Called with the engine once it has its content, before the first scene loads (a recorder
        /// installs itself here).
        std::function<void(engine::Engine&)> prepare;
        /// The content folder to play (one holding scenes/); empty: the installed content.
        std::filesystem::path contentRoot;
    };

    /// Makes an engine with the game's content, a preference store of its own in a fresh temporary
    /// folder, seeds the random generators and loads the level. Throws std::runtime_error naming what is
    /// missing when the level cannot be played.
    explicit Autopilot(const Options& options);
    ~Autopilot();
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    /// Chooses the controls for the coming frame, runs it and watches what it changed.
    void step();
    /// Steps until the run ends.
    void run();
    /// The character of the current life has died (false between lives).
    bool dead() const;
    /// The run has ended.
    bool finished() const { return phase_ == Phase::Done; }
    /// The run so far; `wallSeconds` is the wall-clock time it took (for the real-time factor).
    RunReport report(double wallSeconds) const;

    engine::Engine& engine() { return *engine_; }
    /// The real length of each frame [s, > 0; 1/60 unless set].
    float frameTime() const { return frameTime_; }
    void setFrameTime(float seconds) { frameTime_ = seconds; }

private:
    enum class Phase {
        Menu,          ///< In the menu, the menu pilot choosing and starting the next run.
        Play,          ///< Alive and playing.
        PauseOpening,  ///< Escape tapped; waiting for the pause screen.
        Paused,        ///< The pause screen is up; resuming.
        Dying,         ///< Dead; waiting for the game-over screen.
        GameOver,      ///< The game-over screen is up; reading it and choosing.
        Leaving,       ///< Restart or menu chosen; waiting for the scene to change.
        Done,
    };

    /// Opens the run's own preference store, makes the engine and loads the level.
    void start();
    /// Closes the engine and the store and removes the store's folder.
    void release();
    /// Binds the level loaded; throws naming what the level lacks.
    void bind();
    void unbind();
    /// Notices a scene change since the last look and binds the new level.
    void followScenes();
    /// A level scene has loaded from the menu: binds it and starts a run.
    void startRun(const std::string& scene);
    /// Writes the run that ends now into the report.
    void endRun(const char* ended);
    /// The figures of the current run, as `from` has them so far.
    void fillRun(RunReport::Run& run, const RunReport& from, const char* ended) const;
    /// Leaves the open screen by its menu button, by the pad or the pointer (a draw); how, as the report
    /// words it.
    const char* leaveForMenu();
    /// Game time of the current run [s]: since the arena started from the menu, else since the start.
    double now() const;

    void play();
    void pauseSteps();
    void gameOverSteps();
    /// Queues the double taps towards `kind` and notes it as wanted.
    void switchTo(Weapon kind);
    void readScreen(ScreenTexts& out) const;
    bool screenOpen() const;

    Options options_;
    std::filesystem::path storeFolder_;
    std::unique_ptr<engine::Engine> engine_;
    float frameTime_ = 1.0f / 60.0f;
    std::mt19937 random_;                 ///< The autopilot's own choices, seeded from the run's seed.

    LevelBinding level_;                  ///< The level being played; unbound between lives.
    ArenaView view_;                      ///< This frame's view of the arena.
    GunState gun_;                        ///< This frame's reading of the gun.
    Controls controls_;
    FireControl fire_;
    Tactics tactics_;
    Steering steering_;
    RunWatch watch_;

    Phase phase_ = Phase::Play;
    glm::vec3 heading_{0.0f, 0.0f, 1.0f};
    std::optional<Weapon> wanted_;        ///< The kind a switch is under way to.
    int switchTries_ = 0;
    double lastSwitch_ = -1e9;            ///< Game time the current kind was chosen [s].
    double pauseAt_ = 0.0;                ///< Game time of the planned pause [s].
    bool pausePlanned_ = true;
    int screenFrames_ = 0;                ///< Frames spent in the current screen phase.
    double deathTime_ = 0.0;
    bool deathAfterGiveUp_ = false;
    std::uint64_t frames_ = 0;
    double giveUp_ = 0.0;
    RunReport record_;                    ///< What has been seen so far; the last life's figures are cached here.

    MenuPilot menu_;
    double runStart_ = 0.0;               ///< Engine time the current run started [s].
    int runLevel_ = 0;                    ///< Number of the arena being played ("Level" + it).
    bool runOpen_ = false;                ///< A run from the menu is under way (not yet in the report).
    bool leaveAtPause_ = false;           ///< The pause screen opens to leave for the menu (time over).
    int runKillsBefore_ = 0;              ///< The report's kills when the current run started.
    int runDeathsBefore_ = 0;             ///< The report's deaths when the current run started.
};

}  // namespace autopilot
