// Grenades, mines and rockets going out, and where their explosions come from.
#include <iterator>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "ExplosivesFixture.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "level/explosives/Barrel.h"
#include "level/weapons/Granade.h"
#include "level/player/MainCharacterController.h"
#include "level/explosives/Mine.h"
#include "level/spawner/Pool.h"
#include "level/weapons/Rocket.h"
#include "level/zombie/enemyAi.h"

using namespace engine;
using explosivestest::aheadOnGround;
using explosivestest::expectAt;
using explosivestest::LevelTest;

namespace {

/// Counts the activations of the explosion it sits beside.
class ActivationProbe : public Behaviour {
    HORDE_TYPE(ActivationProbe)
public:
    // Static, so the count is shared by every probe in the process and outlives an engine; a test
    // that reads it has to set it back to 0 first.
    static inline int activations = 0;
    static void describe(Schema<ActivationProbe>& s) { s.inherit<Behaviour>(); }

protected:
    // Counts each enabling, so a pooled explosion that is switched on again adds one as much as a
    // fresh copy does.
    void onEnable() override { ++activations; }
};

glm::quat yaw(float degrees) { return Transform::fromEuler({0.0f, degrees, 0.0f}); }

// Shared set-up for explosives that draw on one pool. Each test's load lambda has to set
// explosionPool before activeExplosions() is called, since it starts out null.
class Explosives : public LevelTest {
protected:
    /// An idle member of kind K in the pool tagged `tag`, under the idle name.
    template <class K>
    K& idle(Scene& s, GameObject* p, const std::string& idleName) {
        GameObject* o = object(s, idleName, {}, p);
        // Switched off before the component goes on, so K is added to an object that is already
        // inactive and its fuse or flight waits for the take.
        o->setActive(false);
        K& k = o->addComponent<K>();
        // A plain pointer: the fixture keeps ownership, and all members of a test share this one
        // template, so a range written to it by one explosive is seen by the next.
        k.Explosion = templ.get();
        return k;
    }
    // Takes with the default options, which find an idle member by its name; the tests of the
    // explosion pool itself pass ByInactive instead.
    GameObject* take(GameObject* p, const std::string& idleName, glm::vec3 at, glm::quat rot) {
        return level::Pool::take(*p, idleName, at, rot);
    }
    // Looks at the pool's direct children and goes by the active flag, not the name. A copy made
    // for an empty pool joins on its start, so a frame has to run before it shows up here.
    std::vector<GameObject*> activeExplosions() const {
        std::vector<GameObject*> out;
        for (std::size_t i = 0; i < explosionPool->transform().childCount(); ++i) {
            GameObject& x = explosionPool->transform().child(i)->gameObject();
            if (x.activeSelf()) out.push_back(&x);
        }
        return out;
    }

    // The range of 7 differs from the ranges the tests give their explosives, so a blast's range
    // tells where it came from.
    std::unique_ptr<GameObject> templ = explosionTemplate(7.0f);
    GameObject* explosionPool = nullptr;
};

}  // namespace

TEST_F(Explosives, AGrenadeIsPushedWhereItFacesAndGoesOutAfterFiveSeconds) {
    GameObject* grenades = nullptr;
    load([&](Scene& s) {
        explosionPool = pool(s, "ExplosionPool");
        idleExplosion(s, *explosionPool);
        grenades = pool(s, "GranadePool");
        Granade& g = idle<Granade>(s, grenades, "InactiveGranade");
        g.Range = 4.0f;
        g.gameObject().addComponent<SphereCollider>().radius = 0.2f;
        // With gravity and contacts out of the way, the velocity after one step comes from the
        // push alone.
        g.gameObject().addComponent<Rigidbody>().useGravity = false;
    });
    GameObject* g = take(grenades, "InactiveGranade", {1, 2, 1}, yaw(90.0f));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->name(), "Granade");
    frames(1);
    const glm::vec3 v = g->getComponent<Rigidbody>()->velocity();
    const glm::vec3 expected = g->transform().forward() * (125.0f * kStep);  // 125 N on 1 kg over one step
    EXPECT_NEAR(v.x, expected.x, 1e-3f);
    EXPECT_NEAR(v.z, expected.z, 1e-3f);
    // With a 0.02 s step the push gives 125 x 0.02 = 2.5 units/s. This check does not use
    // forward(), so it would catch a wrong facing that the comparison above shares.
    EXPECT_GT(v.x, 2.0f) << "turned 90 degrees: forward is +x";

    // One frame has already run, so this ends at 4.82 s, just short of the fuse; the 0.2 s below
    // takes it to 5.02 s, just past it.
    run(4.8f);
    EXPECT_TRUE(g->activeSelf()) << "no contact fuse, no early fuse";
    EXPECT_TRUE(activeExplosions().empty());
    run(0.2f);
    EXPECT_FALSE(g->activeSelf());
    EXPECT_EQ(g->name(), "InactiveGranade");
    ASSERT_EQ(activeExplosions().size(), 1u);
    GameObject& x = *activeExplosions()[0];
    // The grenade keeps its last position and rotation when it is switched off, so the expected
    // spot can still be worked out from it here.
    expectAt(x, aheadOnGround(*g), "2 units ahead of the grenade, on the ground");
    EXPECT_FLOAT_EQ(x.getComponent<Explosion>()->Range, 4.0f);
    EXPECT_EQ(x.transform().rotation(), g->transform().rotation());
}

TEST_F(Explosives, AnEmptyPoolGrowsByACopyAtTheItemsSpotWhichIsReusedTwoUnitsAhead) {
    GameObject* grenades = nullptr;
    load([&](Scene& s) {
        explosionPool = pool(s, "ExplosionPool");
        grenades = pool(s, "GranadePool");
        idle<Granade>(s, grenades, "InactiveGranade").Range = 5.0f;
    });
    GameObject* g = take(grenades, "InactiveGranade", {3, 2, 4}, yaw(90.0f));
    // Switching an explosive off is what sets off its blast, so the tests can fire one without
    // waiting for a fuse or a contact.
    g->setActive(false);  // goes out at once, wherever it is
    frames(1);
    ASSERT_EQ(explosionPool->transform().childCount(), 1u) << "the copy joined the pool on its start";
    GameObject& copy = explosionPool->transform().child(0)->gameObject();
    // Turned 90 degrees, a blast 2 units ahead would lie at x = 5; x = 3 shows that a new copy is
    // not moved ahead as a pooled one is.
    expectAt(copy, {3, 0, 4}, "a copy lies at the grenade's own x and z");
    EXPECT_EQ(copy.name(), "Explosion");
    EXPECT_FLOAT_EQ(copy.getComponent<Explosion>()->Range, 5.0f) << "the template was given the grenade's range";

    // Long enough for the blast to burn out and go back to being an idle member of the pool.
    run(1.6f);
    ASSERT_FALSE(copy.activeSelf());
    EXPECT_EQ(copy.name(), "InactiveExplosion");
    copy.setName("Renamed");  // explosions are found by their active flag, not their name

    ASSERT_EQ(take(grenades, "InactiveGranade", {3, 2, 4}, yaw(90.0f)), g);
    // A new value, so the copy's old range of 5 can't pass for the one handed over on reuse.
    g->getComponent<Granade>()->Range = 6.0f;
    g->setActive(false);
    // Checked with no frame in between: a pooled blast is placed and switched on within the
    // setActive(false) call itself.
    EXPECT_TRUE(copy.activeSelf());
    EXPECT_EQ(copy.name(), "Explosion");
    expectAt(copy, {5, 0, 4}, "a pooled blast lies 2 units ahead");
    EXPECT_FLOAT_EQ(copy.getComponent<Explosion>()->Range, 6.0f);
    // Gives an unwanted copy the frame it would need to join the pool and be counted.
    frames(1);
    EXPECT_EQ(explosionPool->transform().childCount(), 1u) << "nothing new was made";
}

// Which range a copy of the template gets when the pool is empty: the grenade, mine and barrel hand theirs
// to the template first, the rocket does not.
TEST(ExplosionCopies, TheRocketAloneLeavesTheTemplatesRange) {
    struct Case { const char* kind; float expected; };
    for (const Case& c : {Case{"Granade", 4.0f}, Case{"Mine", 4.0f}, Case{"Rocket", 7.0f}, Case{"Barrel", 4.0f}}) {
        // A fresh engine and template for each kind; a shared template would carry the range of 4
        // from the grenade's case into the rocket's.
        Engine e;
        e.log().setEcho(false);
        auto templ = std::make_unique<GameObject>("Explosion");
        templ->addComponent<Explosion>().Range = 7.0f;
        GameObject* item = nullptr;
        e.scenes().registerScene("T", [&](Scene& s, std::string&) {
            s.createObject("ExplosionPool")->setTag("ExplosionPool");
            item = s.createObject(c.kind);
            const std::string k = c.kind;
            // Generic, because the four kinds are set up through fields of the same name, Range
            // and Explosion, and not through a common type.
            auto give = [&](auto& b) { b.Range = 4.0f; b.Explosion = templ.get(); };
            if (k == "Granade") give(item->addComponent<Granade>());
            if (k == "Mine") give(item->addComponent<Mine>());
            if (k == "Rocket") give(item->addComponent<Rocket>());
            if (k == "Barrel") give(item->addComponent<Barrel>());
            return true;
        });
        ASSERT_TRUE(e.scenes().loadScene("T").ok());
        // The pool has no members at this point, so the blast has to be a copy of the template.
        item->setActive(false);
        GameObject* pool = GameObject::findWithTag("ExplosionPool");
        e.frame(LevelTest::kStep);
        ASSERT_EQ(pool->transform().childCount(), 1u) << c.kind;
        EXPECT_FLOAT_EQ(pool->transform().child(0)->gameObject().getComponent<Explosion>()->Range, c.expected) << c.kind;
    }
}

TEST_F(Explosives, APoolWithEveryBlastInUseGrowsForEveryExplosive) {
    GameObject* mines = nullptr;
    load([&](Scene& s) {
        explosionPool = pool(s, "ExplosionPool");
        // Active from the start, so the pool has a member but none that is free, a different case
        // from the empty pool above.
        object(s, "Explosion", {50, 0, 50}, explosionPool)->addComponent<Explosion>();  // in use
        mines = pool(s, "MinePool");
        idle<Mine>(s, mines, "InactiveMine");
    });
    GameObject* m = take(mines, "InactiveMine", {0, 0, 0}, yaw(0.0f));
    m->setActive(false);
    // One frame lets the copy join the pool, yet is short enough that the first explosion is still
    // burning when both are counted.
    frames(1);
    EXPECT_EQ(explosionPool->transform().childCount(), 2u);
    EXPECT_EQ(activeExplosions().size(), 2u);
}

TEST_F(Explosives, OnlyAZombieSetsOffAMine) {
    struct Walker { const char* name; const char* tag; bool setsOff; };
    // The rule goes by name and case: "Zombie" anywhere in it sets the mine off, as in
    // "BeastZombie3", while "zombie" does not. The tag plays no part, as the zombies here are
    // untagged like the crate.
    const Walker walkers[] = {{"Character", "Player", false}, {"Crate", "Untagged", false}, {"Barrel", "Untagged", false},
                              {"Zombie", "Untagged", true}, {"BeastZombie3", "Untagged", true}, {"zombie", "Untagged", false}};
    std::vector<CharacterMover*> movers;
    std::vector<Mine*> placed;
    load([&](Scene& s) {
        explosionPool = pool(s, "ExplosionPool");
        // One for each mine, so a mine that goes off wrongly finds a free blast too and raises the
        // count at the end.
        for (int i = 0; i < 6; ++i) idleExplosion(s, *explosionPool);
        GameObject* mines = pool(s, "MinePool");
        for (std::size_t i = 0; i < std::size(walkers); ++i) {
            // Lanes 10 units apart keep each walker and blast clear of the neighbouring mines.
            const float lane = 10.0f * static_cast<float>(i);
            GameObject* mo = object(s, "Mine", {lane, 0, 5}, mines);
            auto& trigger = mo->addComponent<BoxCollider>();
            // A trigger reports the overlap without blocking, so walkers that don't set it off can
            // pass through to the far side.
            trigger.isTrigger = true;
            Mine& mine = mo->addComponent<Mine>();
            mine.Range = 0.1f;  // its blast, 2 units ahead, touches nobody
            mine.Explosion = templ.get();
            placed.push_back(&mine);
            GameObject* w = object(s, walkers[i].name, {lane, 0, 0});
            w->setTag(walkers[i].tag);
            movers.push_back(&w->addComponent<CharacterMover>());
        }
    });
    // 60 moves of 0.25 are 15 units, from z = 0 across the mine at z = 5 and on past the 10
    // checked below. A frame follows each move so that physics sees the overlap.
    for (int f = 0; f < 60; ++f) {
        for (CharacterMover* m : movers) m->move({0, 0, 0.25f});
        frames(1);
    }
    for (std::size_t i = 0; i < std::size(walkers); ++i) {
        ASSERT_GT(movers[i]->transform().position().z, 10.0f) << walkers[i].name << " walked over its mine";
        EXPECT_EQ(placed[i]->gameObject().activeSelf(), !walkers[i].setsOff) << walkers[i].name;
        EXPECT_EQ(placed[i]->gameObject().name(), walkers[i].setsOff ? "InactiveMine" : "Mine") << walkers[i].name;
    }
    // The walk lasts 60 x 0.02 = 1.2 s and the mines go off partway through it, so both blasts are
    // still burning here.
    EXPECT_EQ(activeExplosions().size(), 2u) << "one blast for each mine that went off";
}

TEST_F(Explosives, ARocketSpeedsUpEveryFrameAndGoesOutAfterFiveSecondsOnTheGround) {
    GameObject* rockets = nullptr;
    load([&](Scene& s) {
        explosionPool = pool(s, "ExplosionPool");
        idleExplosion(s, *explosionPool);
        rockets = pool(s, "RocketPool");
        idle<Rocket>(s, rockets, "InactiveRocket").Range = 3.0f;
    });
    GameObject* r = take(rockets, "InactiveRocket", {0, 3, 0}, yaw(0.0f));
    ASSERT_EQ(r->name(), "Rocket");
    frames(10);
    // Frame k (from 0) moves it by dt x (2 + 2k): 0.02 x (20 + 90) after ten frames.
    EXPECT_NEAR(r->transform().position().z, 2.2f, 1e-3f);
    // The speed starts at 2 and gains 2 a frame, after the move: 2 + 10 x 2 = 22.
    EXPECT_NEAR(r->getComponent<Rocket>()->curspeed, 22.0f, 1e-4f);

    engine.time().setTimeScale(0.0f);  // paused: no flight, no speed
    frames(30);
    EXPECT_NEAR(r->getComponent<Rocket>()->curspeed, 22.0f, 1e-4f);
    EXPECT_NEAR(r->transform().position().z, 2.2f, 1e-3f);
    engine.time().setTimeScale(1.0f);

    // 0.2 s of flight plus 4.6 s is 4.8 s, inside the fuse. Had the 30 paused frames (0.6 s)
    // counted, it would be 5.4 s and the rocket gone, so this also shows that the fuse stands
    // still during a pause.
    run(4.6f);
    EXPECT_TRUE(r->activeSelf());
    run(0.3f);
    EXPECT_FALSE(r->activeSelf());
    EXPECT_EQ(r->name(), "InactiveRocket");
    EXPECT_FLOAT_EQ(r->getComponent<Rocket>()->curspeed, 2.0f);
    ASSERT_EQ(activeExplosions().size(), 1u);
    // By now the rocket is over 1200 units out (about 0.02 x 250 x 251), which is why expectAt
    // widens its tolerance with distance.
    expectAt(*activeExplosions()[0], aheadOnGround(*r), "the blast is on the ground, 2 units ahead of the rocket");
    EXPECT_FLOAT_EQ(activeExplosions()[0]->getComponent<Explosion>()->Range, 3.0f);
}

TEST_F(Explosives, ARocketReusedAfterACollisionKeepsItsWholeFlight) {
    GameObject* rockets = nullptr;
    load([&](Scene& s) {
        explosionPool = pool(s, "ExplosionPool");
        // One blast for each of the two flights, so neither has to make a copy.
        for (int i = 0; i < 2; ++i) idleExplosion(s, *explosionPool);
        // The near face is at z = 3.5. The rocket's front, 0.15 ahead of its centre, gets there in
        // the 13th frame (0.02 x 13 x 14 = 3.64), well within the 0.5 s run below. It moves about
        // 0.5 a frame by then, less than the wall's thickness of 1, so it can't skip through.
        object(s, "Wall", {0, 3, 4})->addComponent<BoxCollider>().size = {10, 10, 1};
        rockets = pool(s, "RocketPool");
        Rocket& r = idle<Rocket>(s, rockets, "InactiveRocket");
        r.gameObject().addComponent<BoxCollider>().size = glm::vec3(0.3f);
        r.gameObject().addComponent<Rigidbody>().isKinematic = true;
    });
    GameObject* r = take(rockets, "InactiveRocket", {0, 3, 0}, yaw(0.0f));
    run(0.5f);
    ASSERT_FALSE(r->activeSelf()) << "the wall stopped it";
    EXPECT_EQ(activeExplosions().size(), 1u);
    EXPECT_FLOAT_EQ(r->getComponent<Rocket>()->curspeed, 2.0f) << "every flight starts at 2";

    run(1.0f);
    // Starting behind the old launch point and facing -z, it has nothing to hit, so this flight
    // can end by its fuse alone.
    ASSERT_EQ(take(rockets, "InactiveRocket", {0, 3, -2}, yaw(180.0f)), r);  // away from the wall
    // The relaunch came at 1.5 s, so this flight is 3.8 s old. A fuse left over from the first
    // launch would have run out at 5 s and ended it early.
    run(3.8f);  // 5.3 s after the first launch
    EXPECT_TRUE(r->activeSelf()) << "the first flight's fuse is not this flight's";
    run(1.4f);  // 5.2 s after the second launch
    EXPECT_FALSE(r->activeSelf());
}

TEST_F(Explosives, NothingExplodesWhileTheSceneUnloads) {
    struct Case { const char* what; int idleExplosions; };
    // Covers both sources of a blast: idle members that could be switched on, and an empty pool
    // that would need a copy.
    for (const Case& c : {Case{"pooled", 2}, Case{"copied", 0}}) {
        Engine e;
        e.log().setEcho(false);
        ActivationProbe::activations = 0;
        auto probed = explosionTemplate();
        // The template carries a probe as well, so a copy made during the unload would be counted
        // just like a pooled explosion.
        probed->addComponent<ActivationProbe>();
        e.scenes().registerScene("Level1", [&](Scene& s, std::string&) {
            // The explosives come before the explosion pool, so the pool is still live when they go out.
            GameObject* items = s.createObject("Items");
            auto arm = [&](auto& b) { b.Explosion = probed.get(); };
            arm(s.createObject("Granade", &items->transform())->addComponent<Granade>());
            arm(s.createObject("Mine", &items->transform())->addComponent<Mine>());
            arm(s.createObject("Rocket", &items->transform())->addComponent<Rocket>());
            arm(s.createObject("Barrel", &items->transform())->addComponent<Barrel>());
            GameObject* explosions = s.createObject("ExplosionPool");
            explosions->setTag("ExplosionPool");
            for (int i = 0; i < c.idleExplosions; ++i) {
                GameObject* x = s.createObject("InactiveExplosion", &explosions->transform());
                x->setActive(false);
                x->addComponent<Explosion>();
                x->addComponent<ActivationProbe>();
            }
            return true;
        });
        e.scenes().registerScene("Menu", [](Scene&, std::string&) { return true; });
        ASSERT_TRUE(e.scenes().loadScene("Level1").ok());
        // Lets the explosives start, so they are live when the scene goes.
        e.frame(LevelTest::kStep);
        // Throws away what was logged so far, leaving the lines from the unload for the check
        // below.
        e.log().drain();
        // Loading another scene unloads Level1, which switches its explosives off, the same event
        // that normally sets off a blast.
        ASSERT_TRUE(e.scenes().loadScene("Menu").ok());
        EXPECT_EQ(ActivationProbe::activations, 0) << c.what;
        for (const std::string& line : e.log().drain()) {
            // A count of 0 is not enough: an explosive that tried to copy and was refused, or
            // found its pool gone, would show up in the log.
            EXPECT_EQ(line.find("not copying"), std::string::npos) << c.what << ": " << line;
            EXPECT_EQ(line.find("malformed"), std::string::npos) << c.what << ": " << line;
        }
    }
}

TEST_F(Explosives, TheCharacterInTheBlastTakesPointFourForEachOfItsColliders) {
    MainCharacterController* player = nullptr;
    GameObject* crate = nullptr;
    load([&](Scene& s) {
        explosionPool = pool(s, "ExplosionPool");
        idleExplosion(s, *explosionPool);
        GameObject* c = object(s, "Character", {0, 0, 3});
        c->setTag("Player");
        c->addComponent<BoxCollider>();
        // A second collider on the same object. The blast deals its damage per collider, not per
        // character, so the two give 2 x 0.4 = 0.8.
        c->addComponent<BoxCollider>().center = {0, 1, 0};
        player = &c->addComponent<MainCharacterController>();
        crate = object(s, "Crate", {0, 0, -3});  // matches no rule: untouched, and no error
        crate->addComponent<BoxCollider>();
        GameObject* far = object(s, "Character (far)", {0, 0, 30});
        far->addComponent<BoxCollider>();
        far->addComponent<MainCharacterController>();
    });
    frames(1);
    engine.log().drain();
    const float before = player->Health;
    level::TakeOptions o;
    // Looks for an inactive member whatever its name, the way explosions are found when an
    // explosive goes off.
    o.idle = level::IdleTest::ByInactive;
    ASSERT_NE(level::Pool::take(*explosionPool, "InactiveExplosion", {0, 0, 0}, glm::quat(1, 0, 0, 0), o), nullptr);
    // The player's Health goes up with damage, so the difference is positive; a zombie's goes
    // down. The blast acts within the take, so no frame is needed first.
    EXPECT_NEAR(player->Health - before, 0.8f, 1e-5f);
    EXPECT_TRUE(crate->activeSelf());
    for (const std::string& line : engine.log().drain()) EXPECT_EQ(line.find("malformed level: "), std::string::npos) << line;
}

TEST_F(Explosives, ZombiesInRangeTakeTheBlastsDamage) {
    struct Case { const char* name; glm::vec3 at; float health; };
    // With a range of 7 and damage of 4, the zombies 3 and 4 units away drop from 15 to 11. The
    // one at 9 has its nearest face at about 8.5 and keeps its 15.
    const Case cases[] = {{"Zombie", {0, 0, 3}, 11.0f}, {"BeastZombie", {-4, 0, 0}, 11.0f}, {"Zombie", {0, 0, 9}, 15.0f}};
    std::vector<enemyAi*> zombies;
    load([&](Scene& s) {
        explosionPool = pool(s, "ExplosionPool");
        idleExplosion(s, *explosionPool).Damage = 4;
        for (const Case& c : cases) {
            GameObject* z = object(s, c.name, c.at);  // no frame runs: it stands where it is
            // A single collider each, so one blast takes its damage off once.
            z->addComponent<BoxCollider>();
            zombies.push_back(&z->addComponent<enemyAi>());
            zombies.back()->Health = 15.0f;
        }
    });
    level::TakeOptions o;
    o.idle = level::IdleTest::ByInactive;
    GameObject* x = level::Pool::take(*explosionPool, "InactiveExplosion", {0, 0, 0}, glm::quat(1, 0, 0, 0), o);
    ASSERT_NE(x, nullptr);
    // The test sets no range, so this pins the default that the distances in the table rely on.
    EXPECT_FLOAT_EQ(x->getComponent<Explosion>()->Range, 7.0f);
    for (std::size_t i = 0; i < zombies.size(); ++i) EXPECT_FLOAT_EQ(zombies[i]->Health, cases[i].health) << i;
}
