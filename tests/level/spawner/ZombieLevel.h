#pragma once
// A small level made in code for the spawner and zombie tests: a floor to walk on, the player with its gun,
// the zombie pool with its zombies standing on a grid, the HUD pieces the spawner writes, and the pickup
// and rock pools. Everything is a real engine object: the zombies walk on a navmesh built from the floor,
// animate with a small controller and are found by physics rays.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/AssetRegistry.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "level/player/MainCharacterController.h"
#include "level/spawner/ZombieSpawner.h"
#include "level/zombie/enemyAi.h"
#include "level/weapons/gunScript.h"
#include "services/PreferenceStore.h"
#include "tests/support/TempFolder.h"
#include "tests/support/EngineTest.h"

namespace zombietest {

constexpr float kStep = testsupport::EngineTest::kPhysicsStep;   ///< One frame, and with it one physics step [s].

/// Stands in for the placed barrier: counts the damage the zombies' strikes deal through its reflected
/// operation, which is how a zombie reaches it (by the type name "Barrier").
class BarrierDouble : public engine::Behaviour {
public:
    static constexpr const char* staticTypeName() { return "Barrier"; }
    const engine::TypeInfo& typeInfo() const override { return engine::typeOf<BarrierDouble>(); }
    int damageTaken = 0;
    void IsInactive(int damage) { damageTaken += damage; }
    static void describe(engine::Schema<BarrierDouble>& s) {
        s.inherit<engine::Behaviour>();
        s.op("IsInactive", &BarrierDouble::IsInactive);
    }
};

/// Stands in for the placed barrel: goes out (deactivated, idle name) at the first damage.
class BarrelDouble : public engine::Behaviour {
public:
    static constexpr const char* staticTypeName() { return "Barrel"; }
    const engine::TypeInfo& typeInfo() const override { return engine::typeOf<BarrelDouble>(); }
    int damageTaken = 0;
    void IsInactive(int damage) {
        damageTaken += damage;
        gameObject().setName("InactiveBarrel");
        gameObject().setActive(false);
    }
    static void describe(engine::Schema<BarrelDouble>& s) {
        s.inherit<engine::Behaviour>();
        s.op("IsInactive", &BarrelDouble::IsInactive);
    }
};

struct LevelLayout {
    int zombies = 8;
    glm::vec2 floor{40.0f, 40.0f};           ///< Floor size along x and z, centred on the origin.
    glm::vec3 player{0.0f, 1.0f, 14.0f};
    /// The zombies' strike animation calls attackplayer half way through; otherwise they never strike.
    bool strikes = false;
    /// The player carries MainCharacterController with the animator and game-over screen it expects.
    bool playerController = false;
    float stoppingDistance = 1.5f;
    /// Where zombie i stands; a grid across the far side of the floor by default.
    std::function<glm::vec3(int)> zombieAt = [](int i) {
        return glm::vec3(-17.0f + 2.0f * static_cast<float>(i % 18), 1.0f, -17.0f + 2.0f * static_cast<float>(i / 18));
    };
    /// Anything else the scene needs (walls, barriers).
    std::function<void(engine::Scene&)> extra = nullptr;
};

class ZombieLevel : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dataHome.asDataHome();
    }

    void load(const LevelLayout& layout = {}) {
        makeAssets(layout);
        EngineTest::load([this, layout](engine::Scene& s) { build(s, layout); });
        frames(1);   // the spawner's start: wave 1
    }

    static enemyAi& ai(engine::GameObject* z) { return *z->getComponent<enemyAi>(); }
    static bool isBeast(engine::GameObject* z) { return ai(z).Horns->activeSelf(); }

    /// Zombies in play and alive, in the pool's child order.
    std::vector<engine::GameObject*> living() const {
        std::vector<engine::GameObject*> out;
        for (std::size_t i = 0; i < pool->transform().childCount(); ++i) {
            engine::GameObject* z = &pool->transform().child(i)->gameObject();
            if (z->activeSelf() && ai(z).Health > 0.0f) out.push_back(z);
        }
        return out;
    }
    /// Deals exactly the damage that is left.
    static void kill(engine::GameObject* z) { ai(z).IsInactive(static_cast<int>(std::ceil(ai(z).Health))); }

    /// Log lines equal to `text` since the last drain.
    int logged(const std::string& text) {
        int n = 0;
        for (const std::string& line : engine.log().drain()) n += line == text ? 1 : 0;
        return n;
    }

    /// The argument `act` passes to the gun's weaponUpgrade, or none when it makes no call. The gun logs
    /// each value above its best so far, so its best is put below any value first.
    std::optional<int> upgradeArgument(const std::function<void()>& act) {
        gun->highestComboSoFar = -1;
        engine.log().drain();
        act();
        std::optional<int> arg;
        const std::string head = "  comboammount :";
        for (const std::string& line : engine.log().drain()) {
            if (line.rfind(head, 0) == 0) arg = std::atoi(line.c_str() + head.size());
        }
        return arg;
    }

    testsupport::TempFolder dataHome{"horde-spawner"};
    engine::GameObject* player = nullptr;
    engine::GameObject* gunObject = nullptr;
    gunScript* gun = nullptr;
    MainCharacterController* character = nullptr;
    engine::GameObject* pool = nullptr;
    ZombieSpawner* spawner = nullptr;
    std::vector<engine::GameObject*> zombies;   ///< In the level's order (the pool reorders its children).
    engine::Slider* comboSlider = nullptr;
    engine::Text* comboText = nullptr;
    engine::Text* scoreText = nullptr;
    engine::Material* easyMaterial = nullptr;
    engine::Material* hardMaterial = nullptr;
    engine::Texture* easyTexture = nullptr;
    engine::Texture* hardTexture = nullptr;
    engine::AnimatorController* zombieAnimator = nullptr;
    engine::AnimatorController* playerAnimator = nullptr;
    engine::AudioClip* deathSound = nullptr;
    engine::GameObject* ammoTemplate = nullptr;
    engine::GameObject* healthTemplate = nullptr;
    engine::GameObject* creditTemplate = nullptr;
    engine::GameObject* rockPool = nullptr;

private:
    template <class T>
    T* asset(std::unique_ptr<T> a, const char* name) {
        a->setName(name);
        return static_cast<T*>(&engine::AssetRegistry::of(engine).add(std::move(a)));
    }
    engine::AnimatorController* controller(const nlohmann::json& def) {
        std::string error;
        auto c = engine::AnimatorController::fromJson(def, error);
        EXPECT_TRUE(c) << error;
        return c ? asset(std::move(c), def["name"].get<std::string>().c_str()) : nullptr;
    }

    void makeAssets(const LevelLayout& layout) {
        easyMaterial = asset(std::make_unique<engine::Material>(), "EasyZombieMaterial");
        hardMaterial = asset(std::make_unique<engine::Material>(), "HardZombieMaterial");
        easyTexture = asset(std::make_unique<engine::Texture>(), "ZombieSkin");
        hardTexture = asset(std::make_unique<engine::Texture>(), "BeastSkin");
        auto clip = std::make_unique<engine::AudioClip>();
        clip->length = 1.0f;
        deathSound = asset(std::move(clip), "ZombieDeath");

        nlohmann::json attack = {{"name", "Attack"}, {"duration", 1.0}};
        if (layout.strikes) attack["events"] = {{{"time", 0.5}, {"op", "attackplayer"}}};
        zombieAnimator = controller({
            {"name", "ZombieAnimator"},
            {"defaultState", "Walk"},
            {"parameters",
             {{{"name", "Speed"}, {"type", "float"}},
              {{"name", "Attack"}, {"type", "trigger"}},
              {{"name", "Boss"}, {"type", "bool"}},
              {{"name", "Health"}, {"type", "int"}, {"default", 1}}}},
            {"states", {{{"name", "Walk"}, {"duration", 1.0}, {"loop", true}}, attack}},
            {"transitions",
             {{{"from", "Walk"}, {"to", "Attack"}, {"conditions", {{{"param", "Attack"}, {"mode", "if"}}}}},
              {{"from", "Attack"}, {"to", "Walk"}, {"exitTime", 1.0}}}},
        });
        playerAnimator = controller({
            {"name", "PlayerAnimator"},
            {"parameters",
             {{{"name", "Speed"}, {"type", "float"}},
              {{"name", "Weapon"}, {"type", "int"}},
              {{"name", "Granade"}, {"type", "trigger"}},
              {{"name", "Dead"}, {"type", "bool"}}}},
            {"states", {{{"name", "Idle"}, {"duration", 1.0}, {"loop", true}}}},
        });
    }

    engine::GameObject* box(engine::Scene& s, const char* name, glm::vec3 position, glm::vec3 size) {
        engine::GameObject* o = s.createObject(name);
        o->transform().setPosition(position);
        o->addComponent<engine::BoxCollider>().size = size;
        return o;
    }
    static engine::GameObject* effect(engine::Scene& s, const char* name, engine::GameObject* parent) {
        engine::GameObject* o = s.createObject(name, &parent->transform());
        o->addComponent<engine::ParticleSystem>().playOnAwake = false;
        return o;
    }
    engine::GameObject* pickupPool(engine::Scene& s, const std::string& kind, int members) {
        engine::GameObject* p = s.createObject(kind + "Pool");
        p->setTag(kind + "Pool");
        for (int i = 0; i < members; ++i) s.createObject("Inactive" + kind, &p->transform())->setActive(false);
        return p;
    }

    void build(engine::Scene& s, const LevelLayout& layout) {
        box(s, "Floor", {0.0f, -0.5f, 0.0f}, {layout.floor.x, 1.0f, layout.floor.y});

        player = s.createObject("Character");
        player->setTag("Player");
        player->transform().setPosition(layout.player);
        gunObject = s.createObject("BulletSpawn", &player->transform());
        gunObject->addComponent<engine::ParticleSystem>().playOnAwake = false;
        gunObject->addComponent<engine::LineRenderer>();
        gun = &gunObject->addComponent<gunScript>();
        if (layout.playerController) {
            player->addComponent<engine::Animator>().controller = playerAnimator;
            character = &player->addComponent<MainCharacterController>();
            s.createObject("GameOver");
        }

        // Pickup templates as a level holds them: active objects named by their pickup type.
        ammoTemplate = s.createObject("Ammo");
        healthTemplate = s.createObject("Health");
        creditTemplate = s.createObject("Credit");
        for (engine::GameObject* t : {ammoTemplate, healthTemplate, creditTemplate}) t->transform().setPosition({0, -50, 0});
        pickupPool(s, "Ammo", 2);
        pickupPool(s, "Health", 2);
        pickupPool(s, "Credit", 0);
        rockPool = pickupPool(s, "Rock", 1);

        engine::GameObject* combo = s.createObject("Combo");
        comboSlider = &combo->addComponent<engine::Slider>();
        engine::GameObject* comboLabel = s.createObject("ComboText");
        comboText = &comboLabel->addComponent<engine::Text>();
        scoreText = &s.createObject("Score")->addComponent<engine::Text>();

        pool = s.createObject("ZombiePool");
        spawner = &pool->addComponent<ZombieSpawner>();
        spawner->Combo = comboSlider;
        spawner->ComboText = comboLabel;
        spawner->playerGun = gunObject;
        spawner->EasyZombieTexture = easyTexture;
        spawner->HardZombieTexture = hardTexture;
        spawner->EasyZombieMaterial = easyMaterial;
        spawner->HardZombieMaterial = hardMaterial;
        spawner->inGameScoreText = scoreText;

        zombies.clear();
        for (int i = 0; i < layout.zombies; ++i) zombies.push_back(zombie(s, layout, layout.zombieAt(i)));
        if (layout.extra) layout.extra(s);
    }

    engine::GameObject* zombie(engine::Scene& s, const LevelLayout& layout, glm::vec3 at) {
        engine::GameObject* z = s.createObject("InactiveZombie", &pool->transform());
        z->transform().setPosition(at);
        auto& agent = z->addComponent<engine::NavMeshAgent>();
        agent.baseOffset = 1.0f;   // the zombie's origin is at its middle, one unit above its feet
        agent.stoppingDistance = layout.stoppingDistance;
        z->addComponent<engine::Animator>().controller = zombieAnimator;
        z->addComponent<engine::BoxCollider>().size = {1.0f, 2.0f, 1.0f};
        auto& sound = z->addComponent<engine::AudioSource>();
        sound.clip = deathSound;
        sound.playOnAwake = false;
        enemyAi& a = z->addComponent<enemyAi>();
        a.Horns = s.createObject("Horns", &z->transform());
        s.createObject("Body", &z->transform())->addComponent<engine::MeshRenderer>();
        a.bloodParticle = effect(s, "Blood", z);
        a.deadParticle = effect(s, "Dead", z);
        a.RockSpawn = s.createObject("RockSpawn", &z->transform());
        a.RockSpawn->transform().setLocalPosition({0.3f, 0.5f, 0.4f});
        a.characterMaterial = {easyMaterial, hardMaterial};
        a.drops = {ammoTemplate, healthTemplate, creditTemplate};
        z->setActive(false);
        return z;
    }
};

}  // namespace zombietest
