// Pickups: who collects them, what they give, and how long they lie.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "ExplosivesFixture.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/physics/CharacterMover.h"
#include "engine/render/Camera.h"
#include "frontend/_GLOBAL.h"
#include "level/player/MainCharacterController.h"
#include "level/pickups/PickUp.h"
#include "level/spawner/Pool.h"
#include "level/weapons/gunScript.h"
#include "services/GameState.h"
#include "services/PreferenceKeys.h"
#include "services/PreferenceStore.h"
#include "tests/support/TempFolder.h"

using namespace engine;
using explosivestest::LevelTest;
namespace fs = std::filesystem;

namespace {

// Each test loads a scene whose pickups lie idle in a pool, takes one out with drop, and then lets
// time pass or sends a walker over it. What happened is read back from the pickup's active flag,
// box and name, and from the counter it should have changed.
class PickUps : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        dir.asDataHome("prefs.sqlite3");
        // This is a static that outlives a single test, so it is zeroed here. Otherwise the exact
        // balances checked below would depend on which tests ran before.
        _GLOBAL::GAME_CREDITS = 0;
        clip.setName("coin");
        clip.length = 0.5f;
    }

    /// An idle pickup of `type` in its pool, with a trigger box and its collection sound.
    GameObject* idlePickup(Scene& s, GameObject* p, const std::string& type) {
        // The "Inactive" prefix is the name that drop asks the pool for. A pickup in play is
        // called just "Credit", and it gets the prefix back when it returns.
        GameObject* o = object(s, "Inactive" + type, {}, p);
        o->setActive(false);
        auto& box = o->addComponent<BoxCollider>();
        box.isTrigger = true;
        // The box starts off along with the object, so a drop has to switch on both before
        // collectable accepts the pickup.
        box.setEnabled(false);
        auto& sound = o->addComponent<AudioSource>();
        sound.clip = &clip;
        sound.playOnAwake = false;
        o->addComponent<PickUp>().pickupType = type;
        return o;
    }
    /// A walker with a character mover, tagged as asked.
    CharacterMover* walker(Scene& s, const std::string& name, const std::string& tag, glm::vec3 at) {
        GameObject* w = object(s, name, at);
        w->setTag(tag);
        return &w->addComponent<CharacterMover>();
    }
    // Takes the idle pickup of that type from the pool and puts it at `at`, unrotated (glm's
    // quaternion constructor takes w first). The type must match the one given to idlePickup, as
    // the name is built from it.
    GameObject* drop(GameObject* p, const std::string& type, glm::vec3 at) {
        level::TakeOptions o;
        o.moveToEnd = false;
        return level::Pool::take(*p, "Inactive" + type, at, glm::quat(1, 0, 0, 0), o);
    }
    /// Walks `w` along +x by `distance` in steps of a quarter unit, one a frame.
    void walk(CharacterMover* w, float distance) {
        // A quarter is exact in binary, so the step count is too: 10 units take 40 frames and 6
        // units take 24. A distance between steps is rounded up, so 0.3 would walk 0.5.
        for (float d = 0.0f; d < distance; d += 0.25f) {
            w->move({0.25f, 0, 0});
            frames(1);
        }
    }
    const std::vector<NullAudioBackend::OneShot>& oneShots() {
        // The cast is unchecked, so it holds only while the level runs on the null backend.
        return static_cast<NullAudioBackend&>(AudioSystem::get().backend()).oneShots();
    }
    static bool collectable(const GameObject& o) { return o.activeSelf() && o.getComponent<BoxCollider>()->enabled(); }

    testsupport::TempFolder dir{"horde-pickups"};
    AudioClip clip;
};

}  // namespace

TEST_F(PickUps, OnlyThePlayerCollectsACreditWhichIsPaidAtOnce) {
    GameObject* credits = nullptr;
    CharacterMover *zombie = nullptr, *player = nullptr;
    load([&](Scene& s) {
        GameObject* cam = object(s, "Main Camera", {0, 25, -10});
        cam->setTag("MainCamera");
        cam->addComponent<Camera>();
        credits = pool(s, "CreditPool");
        idlePickup(s, credits, "Credit");
        // Both walkers cover the same line from x = 0 to 10, through the credit at x = 5, and
        // differ only in name and tag. The player waits at z = 10, off that line, until the zombie
        // has finished.
        zombie = walker(s, "Zombie", "Untagged", {0, 0, 0});
        player = walker(s, "Character", "Player", {0, 0, 10});
    });
    GameObject* c = drop(credits, "Credit", {5, 0, 0});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name(), "Credit");
    EXPECT_TRUE(collectable(*c));

    walk(zombie, 10.0f);
    EXPECT_TRUE(collectable(*c)) << "a zombie walks over it";
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 0);

    player->transform().setPosition({0, 0, 0});
    walk(player, 10.0f);
    EXPECT_FALSE(c->activeSelf());
    EXPECT_FALSE(c->getComponent<BoxCollider>()->enabled());
    EXPECT_EQ(c->name(), "InactiveCredit");
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 1);
    EXPECT_EQ(services::GameState::getInt(services::keys::GameCredits), 1) << "stored at once";
    // Exactly one sound also shows that the zombie's pass was silent and that the player's many
    // frames over the credit paid out only once.
    ASSERT_EQ(oneShots().size(), 1u);
    EXPECT_EQ(oneShots()[0].clip, "coin");
    // The credit lay at (5, 0, 0), so this position can only be the camera's.
    EXPECT_EQ(oneShots()[0].position, glm::vec3(0, 25, -10)) << "heard at the main camera";
}

TEST_F(PickUps, ACreditCollectedBeforeAnyMenuStartAddsToTheStoredBalance) {
    // The stored balance is 500 while the static from SetUp is still 0. Payment has to start from
    // the stored value, giving 501; adding to the static alone would overwrite the 500 with 1.
    services::GameState::setInt(services::keys::GameCredits, 500);
    GameObject* credits = nullptr;
    CharacterMover* player = nullptr;
    load([&](Scene& s) {
        GameObject* cam = object(s, "Main Camera", {0, 25, -10});
        cam->setTag("MainCamera");
        cam->addComponent<Camera>();
        credits = pool(s, "CreditPool");
        idlePickup(s, credits, "Credit");
        player = walker(s, "Character", "Player", {0, 0, 10});
    });
    GameObject* c = drop(credits, "Credit", {5, 0, 0});
    ASSERT_NE(c, nullptr);
    player->transform().setPosition({0, 0, 0});
    walk(player, 10.0f);
    ASSERT_FALSE(c->activeSelf());
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 501);
    EXPECT_EQ(services::GameState::getInt(services::keys::GameCredits), 501) << "not 1";
}

TEST_F(PickUps, AnUncollectedPickupGoesAfterTwentySecondsAndCanBeDroppedAgain) {
    GameObject* credits = nullptr;
    load([&](Scene& s) {
        credits = pool(s, "CreditPool");
        idlePickup(s, credits, "Credit");
    });
    GameObject* c = drop(credits, "Credit", {0, 2, 0});
    // The two runs bracket the limit: 19.8 s is just short of twenty seconds, and 20.2 s is just
    // past it.
    run(19.8f);
    EXPECT_TRUE(collectable(*c));
    run(0.4f);
    EXPECT_FALSE(c->activeSelf());
    EXPECT_FALSE(c->getComponent<BoxCollider>()->enabled());
    EXPECT_EQ(c->name(), "InactiveCredit");
    // The pool holds a single credit, so the second drop can succeed only if the first one went
    // back under its idle name.
    EXPECT_EQ(drop(credits, "Credit", {0, 2, 0}), c);
    EXPECT_TRUE(collectable(*c));
}

TEST_F(PickUps, ACollectedPickupDroppedAgainLiesItsFullTwentySeconds) {
    GameObject* credits = nullptr;
    CharacterMover* player = nullptr;
    load([&](Scene& s) {
        credits = pool(s, "CreditPool");
        idlePickup(s, credits, "Credit");
        // Walking 6 units from x = -5 passes the credit at 0 and ends at x = 1, far from where the
        // second drop lands.
        player = walker(s, "Character", "Player", {-5, 0, 0});
    });
    GameObject* c = drop(credits, "Credit", {0, 0, 0});  // at 0 s
    run(4.0f);
    walk(player, 6.0f);                                   // collected at about 5 s
    ASSERT_FALSE(c->activeSelf());
    ASSERT_EQ(_GLOBAL::GAME_CREDITS, 1);
    run(5.0f);
    ASSERT_EQ(drop(credits, "Credit", {20, 0, 20}), c);   // at about 10 s, away from the player
    run(11.0f);                                           // past 20 s: the first drop's time-out
    EXPECT_TRUE(collectable(*c)) << "the first drop's time-out ends nothing of the second";
    // The second drop is now about 20.5 s old, so its own time-out must have come.
    run(9.5f);                                            // past 30 s
    EXPECT_FALSE(c->activeSelf());
}

TEST_F(PickUps, AHealthPickupHealsThePlayerByPointThree) {
    GameObject* health = nullptr;
    CharacterMover* player = nullptr;
    load([&](Scene& s) {
        health = pool(s, "HealthPool");
        idlePickup(s, health, "Health");
        player = walker(s, "Character", "Player", {-5, 0, 0});
        player->gameObject().addComponent<MainCharacterController>();
    });
    auto& character = *player->gameObject().getComponent<MainCharacterController>();
    // One frame runs before Health is set, so nothing the controller does on its first frame can
    // replace the 0.5.
    frames(1);
    character.Health = 0.5f;
    GameObject* h = drop(health, "Health", {0, 0, 0});
    walk(player, 6.0f);
    EXPECT_FALSE(h->activeSelf());
    // Healing lowers this number: 0.5 - 0.3 = 0.2.
    EXPECT_NEAR(character.Health, 0.2f, 1e-5f);
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 0);
}

TEST_F(PickUps, AnAmmoPickupRefillsTheGunOnThePlayersFirstChild) {
    GameObject* ammo = nullptr;
    CharacterMover* player = nullptr;
    gunScript* gun = nullptr;
    load([&](Scene& s) {
        ammo = pool(s, "AmmoPool");
        idlePickup(s, ammo, "Ammo");
        player = walker(s, "Character", "Player", {-5, 0, 0});
        // The gun sits on the player's only child, not on the player itself, so the pickup must
        // reach it through the hierarchy.
        gun = &object(s, "BulletSpawn", {-5, 1, 0}, &player->gameObject())->addComponent<gunScript>();
        gun->UnlockedWeapons = 1;
        gun->Max_Ammo_Uzi = 40;
    });
    frames(1);
    GameObject* a = drop(ammo, "Ammo", {0, 0, 0});
    walk(player, 6.0f);
    EXPECT_FALSE(a->activeSelf());
    // Refilled up to Max_Ammo_Uzi, which was set to 40 above.
    EXPECT_EQ(gun->Ammo_Uzi, 40);
}
