#pragma once
// How a run of the autopilot went, as read from the scene, and its JSON form (one object, the line
// `horde-sim bot` prints).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace autopilot {

/// The texts a screen showed when the autopilot read them, and how it left the screen.
struct ScreenTexts {
    std::string title;
    std::string score;
    std::string bestCombo;
    std::string button;     ///< The label of the restart/resume button.
    std::string leftBy;     ///< "pointer", "submit" or "" (the run ended on the screen).
};

struct RunReport {
    /// One arena started from the menu (horde-sim bot --from-menu).
    struct Run {
        int level = 0;            ///< Its number ("Level" + it).
        int costume = 0;          ///< The stored "CurrentCostume" the arena started with.
        int hair = 0;             ///< The stored "CurrentHair" the arena started with.
        int wave = 0;             ///< Figures of its last life, as the report's own.
        int kills = 0;            ///< Over its lives.
        int score = 0;
        int deaths = 0;
        std::string ended;        ///< "gameOver", "time" or "running".
        double gameSeconds = 0.0; ///< Game time from its start [s].
        int credits = 0;          ///< The balance when it ended.
    };
    /// A purchase the menu pilot carried out.
    struct Purchase {
        std::string kind;         ///< "level", "costume" or "hair".
        int index = 0;            ///< Index in its list, from 0.
        int price = 0;
        int credits = 0;          ///< The balance after it.
        int beforeRun = 0;        ///< The run it came before [1-based].
    };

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
    double giveUp = 0.0;          ///< Game time from which the autopilot gave up [s]; infinite for never.
    int lives = 0;                ///< Levels played: 1 plus the restarts.
    int deaths = 0;
    std::string ended;            ///< "time", "gameOver", "menu", or "running" before the end.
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
    bool fromMenu = false;        ///< Started in the menu; `runs` and `purchases` say what it did there.
    std::vector<Run> runs;
    std::vector<Purchase> purchases;

    int pickupsTotal() const;
    /// Times rounded to the millisecond, the damage level to 1e-4, the real-time factor to 0.1; a never
    /// give-up time and unseen screens as null; pickups as a total and by type (Ammo, Credit, Health);
    /// `runs` and `purchases` only from the menu.
    nlohmann::json toJson() const;
};

}  // namespace autopilot
