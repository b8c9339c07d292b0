#pragma once
// `horde-sim bot`: plays a level with an autopilot that uses the player's controls only: the
// "Horizontal" and "Vertical" axes and the fire control's press and release (ButtonTriggerDown and
// ButtonTriggerUp of the gun on Character/BulletSpawn, as the on-screen fire button's binding calls
// them). It reads the scene freely (positions, health, the gun's shot timer) but never sets a field or
// calls any other operation, so what it achieves is what a player could. Its decisions depend on the
// scene alone, never on the wall clock: the same level and seed give the same run.
//
// The policy: keep running, away from the zombies (nearer and beast ones weigh more), clear of walls and
// cover, in the open ring of the arena; whenever the gun's interval is over and a living zombie is in
// reach and sight, turn to face it (the gun's aiming fan looks straight ahead), press, and release once
// the character faces it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "apps/horde-sim/Subcommand.h"

namespace engine {
class Animator;
class Component;
class Engine;
class GameObject;
struct FieldInfo;
struct OpInfo;
}  // namespace engine

namespace sim {

class ScriptConsole;

const Subcommand& botSubcommand();

class BotCommand {
public:
    struct Options {
        int level = 1;               ///< Plays the scene "Level" followed by this number [>= 1].
        double seconds = 300.0;      ///< Game time to play at most [seconds, > 0]; death ends the run sooner.
        std::uint32_t seed = 1;      ///< Seed of the engine's random generator.
        bool echoLog = false;        ///< Also echo the engine's log lines to stderr.
    };

    /// How a run went, read from the scene.
    struct Report {
        int level = 0;
        std::uint32_t seed = 0;
        double gameSeconds = 0.0;     ///< Game time played [s].
        std::uint64_t frames = 0;     ///< Frames run.
        int wave = 0;                 ///< `CurrentWave` of the spawner.
        int kills = 0;                ///< Zombies killed in this run.
        int score = 0;                ///< `GAME_SCORE` of the spawner.
        int bestCombo = 0;            ///< `highestComboSoFar` of the gun.
        float health = 0.0f;          ///< The character's damage level (1 is dead).
        bool dead = false;            ///< The character died.
        double realTimeFactor = 0.0;  ///< Game seconds per wall-clock second.

        nlohmann::json toJson() const;
    };

    /// Makes an engine with the level-data loader, a preference store of its own in a fresh temporary
    /// folder (a run neither reads nor changes the player's progress), seeds the random generator and
    /// loads the level. Throws std::runtime_error naming what is missing when the level cannot be played.
    explicit BotCommand(const Options& options);
    ~BotCommand();
    BotCommand(const BotCommand&) = delete;
    BotCommand& operator=(const BotCommand&) = delete;

    /// Chooses the controls for the coming frame, then runs it (1/60 s).
    void step();
    /// Steps until the game time is over or the character is dead.
    void run();
    /// The character has died.
    bool dead() const;
    /// Game time is over or the character is dead.
    bool finished() const;
    /// The run so far; `wallSeconds` is the wall-clock time it took (for the real-time factor).
    Report report(double wallSeconds) const;

    /// The console driving the engine, for callers that set the scene up (a wave) before playing.
    ScriptConsole& console() { return *console_; }
    engine::Engine& engine();

    /// Adds the animator controllers of the content folder's animators/ (one JSON definition a file) to
    /// the engine's assets, so that level data can name them. Scenes that name a controller need this
    /// before they load. False with the reason.
    static bool loadAnimators(engine::Engine& engine, std::string& error);

private:
    struct Zombie {
        engine::GameObject* object = nullptr;
        engine::Component* ai = nullptr;
    };
    /// A static solid seen from above [world x, z], widened by the character's radius.
    struct Box {
        float minX, minZ, maxX, maxZ;
    };

    /// Opens the run's own preference store, makes the engine and loads the level.
    void start();
    /// Closes the engine and the store and removes the store's folder.
    void release();
    void bind();
    void chooseHeading();
    bool pickTarget(glm::vec3& direction) const;
    float freeDistance(glm::vec3 from, glm::vec3 direction, float reach) const;
    float gunFloat(const engine::FieldInfo* f, float fallback) const;
    bool alive(const Zombie& z) const;
    void press(const engine::OpInfo* op);

    Options options_;
    std::filesystem::path storeFolder_;
    std::unique_ptr<ScriptConsole> console_;

    engine::GameObject* character_ = nullptr;
    engine::Component* controller_ = nullptr;   ///< MainCharacterController
    engine::Animator* animator_ = nullptr;      ///< The character's
    engine::GameObject* gunObject_ = nullptr;
    engine::Component* gun_ = nullptr;          ///< gunScript
    engine::Component* spawner_ = nullptr;      ///< ZombieSpawner
    std::vector<Zombie> zombies_;
    std::vector<Box> boxes_;
    std::vector<glm::vec3> threats_;   ///< Living zombies' positions this frame [world, y = 0].

    const engine::FieldInfo* zombieHealth_ = nullptr;
    const engine::FieldInfo* playerHealth_ = nullptr;
    const engine::FieldInfo* gunTimer_ = nullptr;     ///< Optional: without it the bot keeps its own clock.
    const engine::FieldInfo* gunRate_ = nullptr;
    const engine::FieldInfo* gunRange_ = nullptr;
    const engine::FieldInfo* gunPistolRange_ = nullptr;
    const engine::FieldInfo* bestCombo_ = nullptr;
    const engine::FieldInfo* wave_ = nullptr;
    const engine::FieldInfo* killed_ = nullptr;
    const engine::FieldInfo* score_ = nullptr;
    const engine::OpInfo* triggerDown_ = nullptr;
    const engine::OpInfo* triggerUp_ = nullptr;

    int killsBefore_ = 0;              ///< The stored kill count the spawner starts from.
    glm::vec3 heading_{0.0f, 0.0f, 1.0f};
    bool aiming_ = false;
    int aimFrames_ = 0;
    glm::vec3 aim_{0.0f, 0.0f, 1.0f};
    double lastRelease_ = -1e9;        ///< Game time of the last release [s].
    std::uint64_t frames_ = 0;
};

}  // namespace sim
