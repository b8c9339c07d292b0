#pragma once
#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

class MainCharacterController;
class ZombieSpawner;
namespace engine { class Text; }

// The numbers of the run so far, kept for the HUD and the game-over summary: the wave reached, the kills
// and the credits earned since the level started, and the game time the character has survived (stopped
// at death). Shows the wave, the kills and the credit balance on its texts, each rewritten only when its
// number changes, in texts short enough to need no allocation. Finds "ZombiePool" and "Character" on
// load; the kill and credit counts start from the stored totals at the level's first frame.
class RunStats : public engine::Behaviour {
    HORDE_TYPE(RunStats)
public:
    engine::Ref<engine::GameObject> WaveText;      ///< Text "WAVE n". Level data; optional.
    engine::Ref<engine::GameObject> KillsText;     ///< Text "KILLS n" (this run). Level data; optional.
    engine::Ref<engine::GameObject> CreditsText;   ///< Text "CREDITS n" (the balance). Level data; optional.

    int wave() const { return wave_; }                     ///< Wave reached [0 before the first].
    int kills() const { return kills_; }                   ///< Zombies killed this run.
    int creditsEarned() const { return credits_ - creditsAtStart_; }
    float secondsSurvived() const { return survived_; }    ///< [s of game time]
    bool dead() const { return dead_; }

    static void describe(engine::Schema<RunStats>& s);

protected:
    void onLoad() override;
    void onStart() override;
    void update() override;

private:
    static void show(engine::GameObject* label, const char* caption, int value);

    engine::Ref<ZombieSpawner> spawner_;   // found by name; reads null once its level is gone
    engine::Ref<MainCharacterController> character_;
    bool counting_ = false;       ///< The baselines have been taken.
    int killsAtStart_ = 0;
    int creditsAtStart_ = 0;      ///< The stored balance when the level started.
    int walletAtStart_ = 0;       ///< The wallet in memory then; a change means credits came in.
    int wave_ = 0, kills_ = 0, credits_ = 0;
    int shownWave_ = -1, shownKills_ = -1, shownCredits_ = -1;
    float survived_ = 0.0f;
    bool dead_ = false;
};
