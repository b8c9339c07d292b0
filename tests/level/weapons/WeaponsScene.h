/*
 * Builds a small level in a running engine and keeps pointers to its parts, so that tests can call
 * the player and the gun directly and read the outcome. SetUp() makes the clips, gradients and
 * templates first, because build() hands their addresses to components, then loads the scene and
 * runs one frame. The doubles append to the single list behind events(), which SetUp() empties for
 * each test. From there run() moves time on, box() and target() add things to hit, and count() and
 * played() query the result.
 */
#pragma once
// A small level for the player and the gun: the character with its gun, a main camera that shakes, the
// health bar, the game-over screen, a HUD double and one pool of two idle members for each placed and
// thrown kind. The HUD, the explosives and the game service are doubles that record what reaches them, so
// these tests see only the player's side of each call.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterMover.h"
#include "engine/render/Camera.h"
#include "engine/render/Gradient.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Image.h"
#include "level/player/MainCharacterController.h"
#include "level/spawner/Pool.h"
#include "level/cameras/ShakeCamera.h"
#include "level/weapons/gunScript.h"
#include "services/GameService.h"
#include "tests/support/Field.h"
#include "tests/support/GameServiceDouble.h"

namespace weapons_test {

/// What reached the doubles, in the order it happened, across all of them.
inline std::vector<std::string>& events() {
    // Being a local of an inline function, this is one list for the whole test program, however
    // many sources include the header. It outlives each test, hence the clearing in SetUp().
    static std::vector<std::string> e;
    return e;
}

/// Stands in for the HUD: the gun reaches it by the type name "ButtonController" alone.
class HudDouble : public engine::Behaviour {
public:
    static constexpr const char* staticTypeName() { return "ButtonController"; }
    const engine::TypeInfo& typeInfo() const override { return engine::typeOf<HudDouble>(); }

    void AmmoCountUpdate() { events().push_back("AmmoCountUpdate"); }
    void UpgradeUnlocked(std::string text) { events().push_back("UpgradeUnlocked:" + text); }

    static void describe(engine::Schema<HudDouble>& s) {
        s.inherit<engine::Behaviour>();
        // Registers the methods under text names, so they can be called without knowing this C++
        // type.
        s.op("AmmoCountUpdate", &HudDouble::AmmoCountUpdate).op("UpgradeUnlocked", &HudDouble::UpgradeUnlocked);
    }
};

/// Stands in for a pooled explosive or placeable of kind `Kind`: a float `Range`, the damage operation,
/// the in-use name on activation and the join of its pool on start, as the real ones have.
template <const char* Kind>
class PlaceableDouble : public engine::Behaviour {
public:
    // The kind is the type name too, so each instantiation counts as a separate component type.
    static constexpr const char* staticTypeName() { return Kind; }
    const engine::TypeInfo& typeInfo() const override { return engine::typeOf<PlaceableDouble>(); }

    // Pool members keep this 7 while templates are given 3, so a test can tell which of the two a
    // range came from.
    float Range = 7.0f;
    // A running total: hits of 2 and 3 read as 5.
    int damageTaken = 0;

    // Only adds up the damage; the object stays active and keeps its name, so it can be hit again.
    void IsInactive(int damage) { damageTaken += damage; }

    static void describe(engine::Schema<PlaceableDouble>& s) {
        // The type of s depends on Kind, so the template keyword is needed for the compiler to
        // read the < as the start of template arguments.
        s.template inherit<engine::Behaviour>();
        s.field("Range", &PlaceableDouble::Range).field("damageTaken", &PlaceableDouble::damageTaken);
        s.op("IsInactive", &PlaceableDouble::IsInactive);
    }

protected:
    // Turns "InactiveGranade" into "Granade" when a member is activated, so the name shows whether
    // it is in use.
    void onEnable() override { gameObject().setName(Kind); }
    // Must give the same text that pool() uses as the name and tag of the parent, such as
    // "GranadePool".
    void onStart() override { level::Pool::join(gameObject(), std::string(Kind) + "Pool"); }
};

// Named arrays, because a string literal can't be a template argument. As inline variables they
// are the same objects in every source, so GranadeDouble is the same type everywhere.
inline constexpr char kGranade[] = "Granade";
inline constexpr char kRocket[] = "Rocket";
inline constexpr char kMine[] = "Mine";
inline constexpr char kBarrel[] = "Barrel";
inline constexpr char kBarrier[] = "Barrier";
using GranadeDouble = PlaceableDouble<kGranade>;
using RocketDouble = PlaceableDouble<kRocket>;
using MineDouble = PlaceableDouble<kMine>;
using BarrelDouble = PlaceableDouble<kBarrel>;
using BarrierDouble = PlaceableDouble<kBarrier>;

using testsupport::field;

constexpr float kStep = 1.0f / 50.0f;   // one frame = one physics step

class WeaponsScene : public ::testing::Test {
protected:
    void SetUp() override {
        // Also drops anything recorded while the fixture was being constructed.
        events().clear();
        controller = makeController();
        // Loops over the addresses of the pointers, since a unique_ptr can't be copied into the
        // list. A clip of 5 seconds spans 250 frames of kStep.
        for (auto* clip : {&hurtClip, &shotClip, &emptyClip, &changeClip}) {
            *clip = std::make_unique<engine::AudioClip>();
            (*clip)->length = 5.0f;
        }
        // Red, green and blue, each fading from opaque to clear, so the colour of a shot's line
        // tells which weapon's gradient was used.
        pistolColour = engine::Gradient::twoColor({1, 0, 0, 1}, {1, 0, 0, 0});
        uziColour = engine::Gradient::twoColor({0, 1, 0, 1}, {0, 1, 0, 0});
        shotgunColour = engine::Gradient::twoColor({0, 0, 1, 1}, {0, 0, 1, 0});
        makeTemplates();

        // The builder captures this fixture and fills its pointers; it must be registered before
        // the load that names it.
        e.scenes().registerScene("T", [&](engine::Scene& s, std::string&) {
            build(s);
            return true;
        });
        e.scenes().loadScene("T");
        // Tests therefore begin with a scene that has already run for one step.
        e.frame(kStep);
    }

    // The graph has one looping state and no transitions, so tests look at the parameters rather
    // than at state changes.
    static std::unique_ptr<engine::AnimatorController> makeController() {
        std::string error;
        auto c = engine::AnimatorController::fromJson(nlohmann::json::parse(R"({
            "name": "Player",
            "parameters": [ {"name": "Speed", "type": "float"}, {"name": "Weapon", "type": "int"},
                            {"name": "Granade", "type": "trigger"}, {"name": "Dead", "type": "bool"} ],
            "states": [ {"name": "Idle", "duration": 1.0, "loop": true} ] })"), error);
        // Has to be an EXPECT: the fatal form returns without a value, which doesn't compile in a
        // function that returns one.
        EXPECT_TRUE(c) << error;
        return c;
    }

    // Makes the object outside any scene and leaves ownership with the caller; the gun later gets
    // just a plain pointer to it.
    template <class D>
    std::unique_ptr<engine::GameObject> makeTemplate(const char* name, float range) {
        auto t = std::make_unique<engine::GameObject>(name);
        t->addComponent<D>().Range = range;
        return t;
    }
    void makeTemplates() {
        granadeTemplate = makeTemplate<GranadeDouble>("Granade", kTemplateRange);
        rocketTemplate = makeTemplate<RocketDouble>("Rocket", kTemplateRange);
        mineTemplate = makeTemplate<MineDouble>("Mine", kTemplateRange);
        barrelTemplate = makeTemplate<BarrelDouble>("Barrel", kTemplateRange);
        barrierTemplate = makeTemplate<BarrierDouble>("Barrier", kTemplateRange);
    }

    template <class D>
    void pool(engine::Scene& s, const std::string& kind) {
        engine::GameObject* p = s.createObject(kind + "Pool");
        p->setTag(kind + "Pool");
        // Two members let a test use up the pool: while both are active, a third use finds no idle
        // one.
        for (int i = 0; i < 2; ++i) {
            engine::GameObject* m = s.createObject("Inactive" + kind, &p->transform());
            m->addComponent<D>();
            m->setActive(false);
        }
    }

    // Parts are created before the components that refer to them: the HUD, health bar and hair
    // come ahead of the player and the gun, whose fields are set here.
    void build(engine::Scene& s) {
        gameOver = s.createObject("GameOver");

        camera = s.createObject("Main Camera");
        camera->setTag("MainCamera");
        camera->addComponent<engine::Camera>();
        shake = &camera->addComponent<ShakeCamera>();

        hud = s.createObject("HUD");
        hud->addComponent<HudDouble>();

        healthBar = s.createObject("HealthBar");
        bar = &healthBar->addComponent<engine::Image>();
        hair = s.createObject("Hair");
        hairFilter = &hair->addComponent<engine::MeshFilter>();
        // A mesh belonging to the fixture, so a test can tell by address whether the filter still
        // has it.
        hairFilter->mesh = &levelHair;

        character = s.createObject("Character");
        character->setTag("Player");
        character->transform().setPosition({0, 1, 0});
        mover = &character->addComponent<engine::CharacterMover>();
        animator = &character->addComponent<engine::Animator>();
        animator->controller = controller.get();
        hurtAudio = &character->addComponent<engine::AudioSource>();
        // This and the other sources are kept from starting by themselves, so a sound or effect
        // that plays was started by the code under test.
        hurtAudio->playOnAwake = false;
        hurtAudio->clip = hurtClip.get();
        player = &character->addComponent<MainCharacterController>();
        player->HealthBar = healthBar;
        player->Hair = hair;

        gunObject = s.createObject("BulletSpawn", &character->transform());
        // With the character at height 1, this puts the gun at height 1.5 when the scene is built.
        gunObject->transform().setLocalPosition({0, 0.5f, 0});
        gunAudio = &gunObject->addComponent<engine::AudioSource>();
        gunAudio->playOnAwake = false;
        gunParticles = &gunObject->addComponent<engine::ParticleSystem>();
        gunParticles->playOnAwake = false;
        line = &gunObject->addComponent<engine::LineRenderer>();
        // Starts disabled, so a visible line means that something was fired.
        line->setEnabled(false);
        gun = &gunObject->addComponent<gunScript>();
        gun->shot = shotClip.get();
        gun->empty = emptyClip.get();
        gun->weaponChangeAudio = changeClip.get();
        gun->PistolRayColour = pistolColour.get();
        gun->UziRayColour = uziColour.get();
        gun->ShotGunRayColour = shotgunColour.get();
        // The templates stay owned by the fixture, so they must exist for as long as the gun may
        // use them.
        gun->GranadeObject = granadeTemplate.get();
        gun->Rocket = rocketTemplate.get();
        gun->Mine = mineTemplate.get();
        gun->Barrel = barrelTemplate.get();
        gun->Barrier = barrierTemplate.get();
        gun->AmmoDisplay = hud;   // the HUD links itself on load

        muzzle = s.createObject("Muzzle", &gunObject->transform());
        muzzleParticles = &muzzle->addComponent<engine::ParticleSystem>();
        muzzleParticles->playOnAwake = false;
        granadeSpawn = s.createObject("GranadeSpawn", &gunObject->transform());
        granadeSpawn->transform().setLocalPosition({0.5f, 0, 0.5f});
        gun->GranadeSpawn = granadeSpawn;

        deathObject = s.createObject("DeathEffect", &character->transform());
        // Starts inactive, so finding it active shows that something switched it on.
        deathObject->setActive(false);

        pool<GranadeDouble>(s, "Granade");
        pool<RocketDouble>(s, "Rocket");
        pool<MineDouble>(s, "Mine");
        pool<BarrelDouble>(s, "Barrel");
        pool<BarrierDouble>(s, "Barrier");
    }

    void run(float seconds) {
        // Rounds rather than truncates: a quotient that comes out as 4.9999 gives 5 frames, not 4.
        // A span shorter than half a step runs none.
        const int frames = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < frames; ++i) e.frame(kStep);
    }

    /// A solid box named `name` at a world position (0.2 wide and deep, 1 high).
    engine::GameObject* box(const std::string& name, glm::vec3 at, glm::vec3 size = {0.2f, 1.0f, 0.2f}) {
        // Asks for the active scene on each call, so it works only once SetUp() has loaded one.
        engine::GameObject* o = e.scenes().activeScene()->createObject(name);
        o->transform().setPosition(at);
        o->addComponent<engine::BoxCollider>().size = size;
        return o;
    }
    /// A target of kind D at a world position; it keeps `name`.
    template <class D>
    D& target(const std::string& name, glm::vec3 at) {
        engine::GameObject* o = box(name, at);
        D& d = o->addComponent<D>();
        // Repeats the naming after the component is added, because onEnable() renames its object
        // to the kind.
        o->setName(name);
        return d;
    }

    // Compares whole entries, so an upgrade has to be asked for with its full text; the prefix
    // alone counts 0.
    std::size_t count(const std::string& event) const {
        std::size_t n = 0;
        for (const auto& ev : events()) n += ev == event;
        return n;
    }
    // True only while the clip is still the gun's current one and hasn't ended; a later sound on
    // the same source hides it.
    bool played(engine::AudioClip* clip) const { return gunAudio->clip == clip && gunAudio->isPlaying(); }
    glm::vec3 gunPos() const { return gunObject->transform().position(); }

    static constexpr float kTemplateRange = 3.0f;

    engine::Engine e;
    // Shares the list with the HUD double, so the order of an achievement and a HUD message can be
    // compared.
    testsupport::GameServiceDouble service{&events()};
    std::unique_ptr<engine::AnimatorController> controller;
    std::unique_ptr<engine::AudioClip> hurtClip, shotClip, emptyClip, changeClip;
    std::unique_ptr<engine::Gradient> pistolColour, uziColour, shotgunColour;
    std::unique_ptr<engine::GameObject> granadeTemplate, rocketTemplate, mineTemplate, barrelTemplate, barrierTemplate;

    // The pointers from here on are null until build() runs and don't own anything; the objects
    // belong to the scene. Loading "T" again would set them anew.
    engine::GameObject *gameOver = nullptr, *camera = nullptr, *hud = nullptr, *healthBar = nullptr, *hair = nullptr;
    engine::GameObject *character = nullptr, *gunObject = nullptr, *muzzle = nullptr, *granadeSpawn = nullptr;
    engine::GameObject* deathObject = nullptr;
    ShakeCamera* shake = nullptr;
    engine::Image* bar = nullptr;
    engine::Mesh levelHair;
    engine::MeshFilter* hairFilter = nullptr;
    engine::CharacterMover* mover = nullptr;
    engine::Animator* animator = nullptr;
    engine::AudioSource *hurtAudio = nullptr, *gunAudio = nullptr;
    engine::ParticleSystem *gunParticles = nullptr, *muzzleParticles = nullptr;
    engine::LineRenderer* line = nullptr;
    MainCharacterController* player = nullptr;
    gunScript* gun = nullptr;
};

}  // namespace weapons_test
