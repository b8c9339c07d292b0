#pragma once
#include "engine/core/Behaviour.h"

namespace engine {
class Material;
class Slider;
class Text;
class Texture;
}  // namespace engine

// The wave spawner on the level's zombie pool (the object named "ZombiePool", whose children are every
// zombie of the level). Runs endless waves, each larger than the last and led by beasts; the next wave
// starts in the very call in which the last zombie of the current one returns. Also keeps the combo
// meter, which grows by one a kill, drains on game time and drops to 0 when a strike lands on the player,
// and the score, which grows by the meter's whole part at each kill. Borrows every reference it holds.
class ZombieSpawner : public engine::Behaviour {
    HORDE_TYPE(ZombieSpawner)
public:
    int hazardCount = 0;          ///< Zombies of the current wave not yet returned to the pool [may go below 0].
    int zombiesInSpawn = 0;       ///< Size of the current wave [zombies].
    int spawnedZombies = 0;       ///< Zombies spawned in the current wave so far.
    int zombiePool = 0;           ///< Children of the pool at level start; the spawner walks only these.
    int CurrentWave = 0;          ///< Number of the current wave [1 for the first, 0 before the start].
    int BeastZombies = 0;         ///< Beast divisor of the current wave; falls by one at each beast [>= 0].
    float currentComboPoint = 0.0f;   ///< The combo meter [>= 0].
    engine::Ref<engine::Slider> Combo;            ///< Shows the meter's fractional part [0, 1). Level data.
    engine::Ref<engine::GameObject> ComboText;    ///< Its Text shows the meter's whole part. Level data.
    engine::Ref<engine::GameObject> playerGun;    ///< The gun object carrying gunScript. Level data.
    engine::Texture* EasyZombieTexture = nullptr; ///< This level's skin of ordinary zombies. Level data.
    engine::Texture* HardZombieTexture = nullptr; ///< This level's skin of beasts. Level data.
    engine::Material* EasyZombieMaterial = nullptr;  ///< Shared material of ordinary zombies. Level data.
    engine::Material* HardZombieMaterial = nullptr;  ///< Shared material of beasts. Level data.
    engine::Ref<engine::Text> inGameScoreText;    ///< Shows the score each physics step. Level data.
    int GAME_SCORE = 0;           ///< The level's score [>= 0].
    int ZombiesKilled = 0;        ///< Kills over all levels: the stored count plus this level's kills.

    void SpawnWaves();            ///< Starts the next wave and spawns as much of it as the pool holds.
    void Spawn();                 ///< Spawns one zombie from the pool when one is idle.
    int ActiveChildren();         ///< Children of the pool active in the scene [zombies].
    void CheckNextWave();         ///< A zombie went back to the pool; the wave's last return starts the next.
    void incementComboKill();     ///< A zombie died: the meter rises by 1 and the score by its old whole part.
    void ResetCombo();            ///< A strike hit the player: the meter drops to 0.
    void ComboCounter();          ///< The meter's drain [0.01 every 0.2 s of game time]; schedules itself.

    static void describe(engine::Schema<ZombieSpawner>& s);

protected:
    void onStart() override;
    void fixedUpdate() override;

private:
    /// Hands the meter's whole part to the gun's upgrade table.
    void upgradeWeapons(int comboammount);
};
