#include "level/spawner/ZombieSpawner.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/MalformedLevel.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "level/spawner/Pool.h"
#include "level/zombie/enemyAi.h"
#include "level/weapons/gunScript.h"
#include "services/GameState.h"
#include "services/PreferenceKeys.h"

namespace {

constexpr std::string_view kIdleZombie = "InactiveZombie";
constexpr std::string_view kZombie = "Zombie";
constexpr float kFirstDrain = 0.1f;     // [s of game time after level start]
constexpr float kDrainInterval = 0.2f;  // [s of game time]
constexpr float kDrainStep = 0.01f;     // [combo points per drain]

}  // namespace

void ZombieSpawner::describe(engine::Schema<ZombieSpawner>& s) {
    s.inherit<engine::Behaviour>();
    s.field("hazardCount", &ZombieSpawner::hazardCount)
        .field("zombiesInSpawn", &ZombieSpawner::zombiesInSpawn)
        .field("spawnedZombies", &ZombieSpawner::spawnedZombies)
        .field("zombiePool", &ZombieSpawner::zombiePool)
        .field("CurrentWave", &ZombieSpawner::CurrentWave)
        .field("BeastZombies", &ZombieSpawner::BeastZombies)
        .field("currentComboPoint", &ZombieSpawner::currentComboPoint)
        .field("Combo", &ZombieSpawner::Combo).required()
        .field("ComboText", &ZombieSpawner::ComboText).required()
        .field("playerGun", &ZombieSpawner::playerGun).required()
        .field("EasyZombieTexture", &ZombieSpawner::EasyZombieTexture).required()
        .field("HardZombieTexture", &ZombieSpawner::HardZombieTexture).required()
        .field("EasyZombieMaterial", &ZombieSpawner::EasyZombieMaterial).required()
        .field("HardZombieMaterial", &ZombieSpawner::HardZombieMaterial).required()
        .field("inGameScoreText", &ZombieSpawner::inGameScoreText).required()
        .field("GAME_SCORE", &ZombieSpawner::GAME_SCORE)
        .field("ZombiesKilled", &ZombieSpawner::ZombiesKilled);
    s.op("SpawnWaves", &ZombieSpawner::SpawnWaves)
        .op("Spawn", &ZombieSpawner::Spawn)
        .op("ActiveChildren", &ZombieSpawner::ActiveChildren)
        .op("CheckNextWave", &ZombieSpawner::CheckNextWave)
        .op("incementComboKill", &ZombieSpawner::incementComboKill)
        .op("ResetCombo", &ZombieSpawner::ResetCombo)
        .op("ComboCounter", &ZombieSpawner::ComboCounter);
}

void ZombieSpawner::onStart() {
    // Zombies that copies add to the pool later are never walked: the spawner keeps to the level's own.
    zombiePool = static_cast<int>(transform().childCount());
    ZombiesKilled = services::GameState::getInt(services::keys::ZombiesKilled);
    if (!EasyZombieMaterial || !HardZombieMaterial) {
        engine::malformedLevel(*this, "EasyZombieMaterial and HardZombieMaterial are required");
        return;
    }
    // The materials are shared with every zombie's renderer, so the skins reach them all at once.
    EasyZombieMaterial->mainTexture = EasyZombieTexture;
    HardZombieMaterial->mainTexture = HardZombieTexture;
    SpawnWaves();
    invoke(&ZombieSpawner::ComboCounter, kFirstDrain);
}

void ZombieSpawner::fixedUpdate() {
    // A wave larger than the pool gets one more zombie for each one that has gone back to the pool.
    if (zombiesInSpawn > zombiePool && spawnedZombies < zombiesInSpawn && hazardCount >= 1 &&
        ActiveChildren() < zombiePool) {
        Spawn();
    }
    // Scene files cannot leave it out (it is required); a spawner made in code without it shows nothing
    // rather than logging fifty times a second; one destroyed since is logged once.
    if (engine::Text* score = inGameScoreText) score->text = "SCORE:\n" + std::to_string(GAME_SCORE);
    else reportDestroyed(inGameScoreText, "inGameScoreText");
}

void ZombieSpawner::SpawnWaves() {
    CurrentWave += 1;
    BeastZombies = CurrentWave;
    hazardCount = zombiesInSpawn = 5 * CurrentWave + 5;
    spawnedZombies = 0;
    const int count = std::min(zombiePool, hazardCount);
    for (int i = 0; i < count; ++i) Spawn();
}

void ZombieSpawner::Spawn() {
    // The beast rule counts spawns that were due, so it runs even when no zombie is found below.
    bool beast = false;
    if (BeastZombies != 0 && spawnedZombies % BeastZombies == 0) {
        beast = true;
        BeastZombies -= 1;
    }
    if (transform().childCount() == 0 || zombiePool < 1) return;

    level::TakeOptions walk;
    walk.limit = static_cast<std::size_t>(zombiePool);
    engine::GameObject* zombie = level::Pool::firstIdle(gameObject(), kIdleZombie, walk);
    if (!zombie) return;
    // Not Pool::take: a zombie enters play where it stands, and it is named and built after its
    // activation, before it moves behind the others.
    zombie->setActive(true);
    zombie->setName(kZombie);
    enemyAi* ai = zombie->getComponent<enemyAi>();
    if (!ai) {
        engine::malformedLevel(*this, zombie->path() + " has no enemyAi");
        return;
    }
    ai->BuildZombie(beast);
    zombie->transform().setAsLastSibling();
    spawnedZombies += 1;
}

int ZombieSpawner::ActiveChildren() {
    int active = 0;
    for (std::size_t i = 0; i < transform().childCount(); ++i) {
        if (transform().child(i)->gameObject().activeInHierarchy()) ++active;
    }
    return active;
}

void ZombieSpawner::CheckNextWave() {
    const int before = hazardCount;
    hazardCount -= 1;
    if (before == 1) {
        engine::Log::get().info("NEXT WAVE");
        SpawnWaves();
    }
}

void ZombieSpawner::incementComboKill() {
    const float before = currentComboPoint;
    currentComboPoint = before + 1.0f;
    GAME_SCORE += static_cast<int>(std::trunc(before));
    ZombiesKilled += 1;
    upgradeWeapons(static_cast<int>(std::floor(currentComboPoint)));
}

void ZombieSpawner::ResetCombo() {
    currentComboPoint = 0.0f;
    upgradeWeapons(0);
}

void ZombieSpawner::ComboCounter() {
    currentComboPoint = std::max(0.0f, currentComboPoint - kDrainStep);
    // Scheduled before the display, so a level without its combo controls still drains.
    invoke(&ZombieSpawner::ComboCounter, kDrainInterval);
    const float whole = std::floor(currentComboPoint);
    if (!Combo) {
        engine::malformedLevel(*this, "Combo is required");
        return;
    }
    Combo->setValue(currentComboPoint - whole);
    engine::Text* text = ComboText ? ComboText->getComponent<engine::Text>() : nullptr;
    if (!text) {
        engine::malformedLevel(*this, "ComboText must be an object with a Text");
        return;
    }
    text->text = std::to_string(static_cast<int>(whole));
}

void ZombieSpawner::upgradeWeapons(int comboammount) {
    gunScript* gun = playerGun ? playerGun->getComponent<gunScript>() : nullptr;
    if (!gun) {
        engine::malformedLevel(*this, "playerGun must be an object with a gunScript");
        return;
    }
    gun->weaponUpgrade(comboammount);
}
