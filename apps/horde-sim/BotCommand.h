#pragma once
// `horde-sim bot`: plays a level with an autopilot that uses the player's controls only: the "Horizontal"
// and "Vertical" axes as a pad feeds them, keys by the engine's key numbers (Space fires, a double tap of
// the left or right arrow switches weapons, Escape opens the pause screen, Enter submits the selected
// button) and pointer presses on the screen's buttons through the UI input module, so every shot and
// every weapon change goes through the HUD as a player's would. It reads the scene freely (positions,
// health, ammunition, the HUD's buttons and texts) but never sets a field or calls an operation, so what
// it achieves is what a player could. Its decisions depend on the scene and the seed alone, never on the
// wall clock: the same level and seed give the same run, and another seed another one.
//
// The policy: keep running, away from the zombies (nearer ones weigh more) and from its own explosives,
// clear of walls and cover, in the open ring of the arena, and over the pickups when the way is clear.
// Fire the best ray weapon it has whenever one is ready and a zombie is in reach and sight: turn to face
// it (the gun's aiming fan looks straight ahead), then press and release Space, or hold it for a short
// burst of rapid fire. As kinds unlock it throws grenades at groups, fires rockets at them, and places
// barrels, barriers and mines between itself and the crowd, facing the crowd for the placement and
// shooting a barrel once zombies gather round it; blasts grown too wide to keep clear of are left alone.
// Once in the first life it pauses and resumes. From the give-up time on it neither runs nor shoots: it
// walks up to the nearest zombie, and so dies soon after.
//
// After a death it waits for the game-over screen (three seconds of game time), reads its texts and then
// restarts, returns to the menu or stops, as asked. A run ends when its game time is over, at the menu,
// or on the game-over screen: after `--after-death stop`, after a death past the give-up time (the
// planned end of a run), and when the time runs out while the character lies dead.
#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "apps/horde-sim/Subcommand.h"

namespace engine {
class Animator;
class Engine;
class GameObject;
class Text;
struct FieldInfo;
}  // namespace engine

class ButtonController;
class GameOverScreen;
class MainCharacterController;
class PickUp;
class ZombieSpawner;
class enemyAi;
class gunScript;

namespace sim {

class ScriptConsole;

const Subcommand& botSubcommand();

class BotCommand {
public:
    /// What the bot does on the game-over screen of a death before the give-up time.
    enum class AfterDeath { Restart, Menu, Stop };

    struct Options {
        int level = 1;               ///< Plays the scene "Level" followed by this number [>= 1].
        double seconds = 300.0;      ///< Game time to play at most [seconds, > 0].
        std::uint32_t seed = 1;      ///< Seeds the engine's random generator and the bot's own choices.
        bool echoLog = false;        ///< Also echo the engine's log lines to stderr.
        AfterDeath afterDeath = AfterDeath::Restart;
        /// Game time from which the bot stops evading [s, >= 0]; never unless set (the command line's
        /// default is two thirds of `seconds`).
        double giveUp = std::numeric_limits<double>::infinity();
        /// Written under "ZombiesKilled" into the run's fresh store before the level loads [>= 0]; below 0
        /// the store starts without it.
        int storedKills = -1;
    };

    /// The texts a screen showed when the bot read them, and how it left the screen.
    struct ScreenTexts {
        std::string title;
        std::string score;
        std::string bestCombo;
        std::string button;     ///< The label of the restart/resume button.
        std::string leftBy;     ///< "pointer", "submit" or "" (the run ended on the screen).
    };

    /// How a run went, read from the scene.
    struct Report {
        int level = 0;
        std::uint32_t seed = 0;
        double gameSeconds = 0.0;     ///< Game time played [s].
        std::uint64_t frames = 0;     ///< Frames run.
        int wave = 0;                 ///< `CurrentWave` of the spawner in the last life.
        int kills = 0;                ///< Zombies killed in this run, over every life.
        int score = 0;                ///< `GAME_SCORE` of the spawner in the last life.
        int bestCombo = 0;            ///< `highestComboSoFar` of the gun in the last life.
        float health = 0.0f;          ///< The character's damage level (1 is dead) in the last life.
        bool dead = false;            ///< The character of the last life died.
        double realTimeFactor = 0.0;  ///< Game seconds per wall-clock second.

        std::string afterDeath;       ///< "restart", "menu" or "stop".
        double giveUp = 0.0;          ///< Game time from which the bot gave up [s]; infinite for never.
        int lives = 0;                ///< Levels played: 1 plus the restarts.
        int deaths = 0;
        std::string ended;            ///< "time", "gameOver" or "menu".
        int credits = 0;              ///< The wallet after the run.
        /// Pickups collected, by type: a pickup that went idle while the character touched it, before its
        /// 20 seconds were up (in their last frame: with its effect seen, a credit, a heal or rounds).
        std::map<std::string, int> pickups;
        std::vector<std::string> weaponsUsed;   ///< Kinds that went off, in the order of their first shot.
        /// The HUD's upgrade messages in the order shown, over every life.
        std::vector<std::string> upgrades;
        bool paused = false;          ///< The pause screen was opened and resumed.
        ScreenTexts pause;            ///< What the pause screen showed.
        bool gameOver = false;        ///< The run ended on the game-over screen.
        bool gameOverSeen = false;    ///< A game-over screen was read at all.
        ScreenTexts gameOverScreen;   ///< The last game-over screen read.
        int zombiesKilledBefore = 0;  ///< The stored "ZombiesKilled" before the run.
        int zombiesKilledStored = 0;  ///< The stored "ZombiesKilled" after the run.

        int pickupsTotal() const;
        nlohmann::json toJson() const;
    };

    /// Makes an engine with the level-data loader, a preference store of its own in a fresh temporary
    /// folder (a run neither reads nor changes the player's progress), seeds the random generators and
    /// loads the level. Throws std::runtime_error naming what is missing when the level cannot be played.
    explicit BotCommand(const Options& options);
    ~BotCommand();
    BotCommand(const BotCommand&) = delete;
    BotCommand& operator=(const BotCommand&) = delete;

    /// Chooses the controls for the coming frame, runs it (1/60 s) and watches what it changed.
    void step();
    /// Steps until the run ends.
    void run();
    /// The character of the current life has died (false between lives).
    bool dead() const;
    /// The run has ended.
    bool finished() const { return phase_ == Phase::Done; }
    /// The run so far; `wallSeconds` is the wall-clock time it took (for the real-time factor).
    Report report(double wallSeconds) const;

    /// The console driving the engine, for callers that set the scene up (a wave) before playing.
    ScriptConsole& console() { return *console_; }
    engine::Engine& engine();

    /// Rounds of the kinds the gun counts: rapid fire, scatter shot, barrel, barrier, mine, rocket, grenade.
    static constexpr int kCountedKinds = 7;
    using Rounds = std::array<int, kCountedKinds>;

private:
    enum class Phase {
        Play,          ///< Alive and playing.
        PauseOpening,  ///< Escape tapped; waiting for the pause screen.
        Paused,        ///< The pause screen is up; resuming.
        Dying,         ///< Dead; waiting for the game-over screen.
        GameOver,      ///< The game-over screen is up; reading it and choosing.
        Leaving,       ///< Restart or menu chosen; waiting for the scene to change.
        Done,
    };
    /// One control event, fed before one frame.
    struct Feed {
        enum Kind { Press, Release, PointerDown, PointerUp } kind;
        int key = 0;
        glm::vec2 at{0.0f};   ///< Pointer position [canvas units].
    };
    /// What the fire control is doing.
    struct Shot {
        enum Stage { Idle, Turning, Pressed, Holding } stage = Idle;
        std::string kind;                          ///< The weapon kind it was started for.
        engine::GameObject* target = nullptr;      ///< Followed while turning and holding; null for a fixed aim.
        glm::vec3 aim{0.0f, 0.0f, 1.0f};           ///< Direction to face [world, y = 0, unit].
        float tolerance = 0.9990482f;              ///< Cosine of the facing error that is good enough.
        int frames = 0;                            ///< Frames in the current stage.
        int holdFrames = 0;                        ///< Frames to hold Space (rapid fire).
    };
    struct Zombie {
        engine::GameObject* object = nullptr;
        enemyAi* ai = nullptr;
    };
    struct Threat {
        glm::vec3 at;           ///< [world, y = 0]
        Zombie zombie;
    };
    /// A spot to keep away from [world, y = 0] and how far its blast reaches [world units].
    struct Danger {
        glm::vec3 at;
        float radius;
    };
    struct Lure {
        glm::vec3 at;
        float value;
    };
    /// A static solid seen from above [world x, z], widened by the character's radius.
    struct Box {
        float minX, minZ, maxX, maxZ;
    };
    /// A pickup being watched: when it became active and whether it still is.
    struct Watched {
        PickUp* pickup = nullptr;
        bool active = false;
        double since = 0.0;
    };

    /// Opens the run's own preference store, makes the engine and loads the level.
    void start();
    /// Closes the engine and the store and removes the store's folder.
    void release();
    /// Finds everything of the level it reads; throws naming what the level lacks.
    void bind();
    void unbind();
    /// Notices a scene change since the last look and binds the new level.
    void followScenes();

    void play();
    void pauseSteps();
    void gameOverSteps();
    void observe();
    void recordUpgrade();
    /// What a frame gave the character: a pickup's effect shows in one of these.
    struct Gains {
        bool credit = false;
        bool health = false;
        bool ammo = false;
    };
    void watchPickups(const Gains& gains);
    void watchShots();

    // Movement.
    void sense();
    void chooseHeading();
    float freeDistance(glm::vec3 from, glm::vec3 direction, float reach) const;

    // Weapons.
    float gunTimer() const;   ///< The gun's time since its last shot [s]; 0 when it cannot be read.
    bool ready(const std::string& kind) const;
    bool usable(const std::string& kind) const;
    std::string primaryKind(const Threat* target) const;
    bool pickTarget(float reach, const Threat*& target, glm::vec3& direction) const;
    bool pickBarrel(glm::vec3& direction, engine::GameObject*& barrel) const;
    bool tactic(std::string& kind, glm::vec3& aim) const;
    bool safeToFire(glm::vec3 direction) const;
    void startShot(const std::string& kind, engine::GameObject* target, glm::vec3 aim, float tolerance, int hold);
    /// Runs the fire control one frame; false once it is idle.
    bool continueShot(glm::vec3& steer);
    /// Queues the double taps towards `kind`'s button; false when it cannot be reached.
    bool switchTo(const std::string& kind);
    int cycleIndex(const std::string& kind) const;
    bool buttonEnabled(int index) const;
    engine::GameObject* buttonAt(int index) const;

    // Controls.
    void tap(int key);
    void click(engine::GameObject* button);
    void setKey(int key, bool down);
    void steer(glm::vec3 direction);
    void readScreen(ScreenTexts& out) const;
    bool screenOpen() const;

    Options options_;
    std::filesystem::path storeFolder_;
    std::unique_ptr<ScriptConsole> console_;
    std::mt19937 random_;                 ///< The bot's own choices, seeded from the run's seed.

    // The level being played; null between lives.
    bool bound_ = false;
    std::uint64_t boundLoads_ = 0;        ///< Scene loads seen when it was bound.
    std::uint64_t boundUnloads_ = 0;
    engine::GameObject* character_ = nullptr;
    MainCharacterController* controller_ = nullptr;
    engine::Animator* animator_ = nullptr;
    engine::GameObject* gunObject_ = nullptr;
    gunScript* gun_ = nullptr;
    const engine::FieldInfo* gunTimer_ = nullptr;   ///< Optional: without it the bot keeps its own clock.
    ZombieSpawner* spawner_ = nullptr;
    ButtonController* hud_ = nullptr;
    engine::Text* upgradeText_ = nullptr;
    engine::GameObject* screen_ = nullptr;          ///< "GameOver"
    GameOverScreen* screenBehaviour_ = nullptr;
    std::vector<Zombie> zombies_;
    std::vector<Box> boxes_;
    std::vector<engine::GameObject*> pools_[5];     ///< Granade, Barrel, Mine, Barrier, pickups: their pool objects.
    std::vector<Watched> watched_;

    // This frame's view of the arena.
    std::vector<Threat> threats_;
    std::vector<Danger> dangers_;
    std::vector<Lure> lures_;
    std::vector<glm::vec3> obstacles_;              ///< Placed barriers and barrels [world, y = 0].

    Phase phase_ = Phase::Play;
    std::vector<Feed> feeds_;             ///< Control events still to feed, one a frame.
    std::vector<int> held_;               ///< Keys the bot holds down.
    Shot shot_;
    glm::vec3 heading_{0.0f, 0.0f, 1.0f};
    std::string wanted_;                  ///< The kind a switch is under way to.
    int switchTries_ = 0;
    double lastSwitch_ = -1e9;            ///< Game time the current kind was chosen [s].
    double lastRelease_ = -1e9;           ///< Game time of the last release [s].
    double lastTactic_[5] = {-1e9, -1e9, -1e9, -1e9, -1e9};   ///< Granade, Rocket, Barrier, Barrel, Mine [s].
    int burstRest_ = 0;                   ///< Frames to run before the next burst of rapid fire.
    double pauseAt_ = 0.0;                ///< Game time of the planned pause [s].
    bool pausePlanned_ = true;
    int screenFrames_ = 0;                ///< Frames spent in the current screen phase.
    double deathTime_ = 0.0;
    bool deathAfterGiveUp_ = false;
    std::uint64_t frames_ = 0;
    double giveUp_ = 0.0;

    // Watching the run.
    std::string lastUpgrade_;
    Rounds prevAmmo_{};
    float prevTimer_ = 0.0f;
    int prevCredits_ = 0;
    int killsBefore_ = 0;                 ///< The stored kill count before the run.
    Report record_;                       ///< What has been seen so far; the last life's figures are cached here.
};

}  // namespace sim
