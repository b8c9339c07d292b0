// A zombie's set-up by wave, its walk, its damage and death, its return to the pool, its strikes on the
// player, and its turn on a barrier or barrel that closes its way.
#include <glm/gtc/quaternion.hpp>

#include "ZombieLevel.h"
#include "engine/audio/AudioSystem.h"

using namespace zombietest;
using engine::GameObject;

namespace {

engine::Animator& animator(GameObject* z) { return *z->getComponent<engine::Animator>(); }
engine::NavMeshAgent& agentOf(GameObject* z) { return *z->getComponent<engine::NavMeshAgent>(); }
bool playing(engine::GameObject* effectObject) { return effectObject->getComponent<engine::ParticleSystem>()->isPlaying(); }

}  // namespace

TEST_F(ZombieLevel, HealthSpeedAndLookFollowTheWave) {
    load({.zombies = 1});
    GameObject* z = zombies[0];
    engine::Renderer* body = z->transform().child(1)->gameObject().getComponent<engine::Renderer>();
    struct Case { int wave; bool beast; float health; float speed; };
    const Case cases[] = {
        {1, false, 2, 1.11f}, {3, false, 6, 1.13f}, {5, false, 10, 1.15f}, {6, false, 12, 3.5f}, {10, false, 20, 3.5f},
        {1, true, 5, 3.5f},   {3, true, 15, 3.5f},  {5, true, 25, 3.5f},   {6, true, 30, 3.5f},  {10, true, 50, 3.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("wave " + std::to_string(c.wave) + (c.beast ? " beast" : " ordinary"));
        spawner->CurrentWave = c.wave;
        ai(z).BuildZombie(c.beast);
        EXPECT_FLOAT_EQ(ai(z).Health, c.health);
        EXPECT_NEAR(ai(z).EnemyMoveSpeed, c.speed, 1e-5f);
        EXPECT_FLOAT_EQ(ai(z).DamageToDeal, c.beast ? 0.3f : 0.2f);
        EXPECT_EQ(body->material(), c.beast ? hardMaterial : easyMaterial);
        EXPECT_EQ(ai(z).Horns->activeSelf(), c.beast);
        EXPECT_EQ(animator(z).getBool("Boss"), c.beast);
        EXPECT_EQ(animator(z).getInteger("Health"), 1);
    }
    // The frame update brings the agent to the new speed.
    engine.frame(kStep);
    EXPECT_FLOAT_EQ(agentOf(z).speed, 3.5f);
}

TEST_F(ZombieLevel, ItWalksToThePlayerAndReportsWhatItBumpsInto) {
    load({.zombies = 1, .player = {8, 1, 0}, .zombieAt = [](int) { return glm::vec3(-8, 1, 0); },
          .extra = [](engine::Scene& s) {
              // A crate the navmesh ignores, so the zombie walks into it.
              GameObject* crate = s.createObject("Crate");
              crate->transform().setPosition({0, 1, 0});
              crate->addComponent<engine::BoxCollider>().size = {0.4f, 2.0f, 6.0f};
              crate->addComponent<engine::NavMeshObstacle>().carve = false;
          }});
    GameObject* z = zombies[0];
    EXPECT_EQ(ai(z).Target, player);
    EXPECT_EQ(ai(z).currentTarget, player);
    EXPECT_NEAR(glm::distance(glm::vec2(ai(z).Spawn.x, ai(z).Spawn.z), glm::vec2(-8, 0)), 0.0f, 0.05f)
        << "where it stood when it was activated";
    engine.log().drain();
    run(2.0f);
    const float speed = ai(z).EnemyMoveSpeed;
    EXPECT_NEAR(animator(z).getFloat("Speed"), speed * speed, 0.1f * speed * speed) << "the squared walking speed";
    run(3.0f);
    EXPECT_GT(z->transform().position().x, 0.5f) << "past the crate";
    EXPECT_EQ(logged("Crate"), 1);
}

TEST_F(ZombieLevel, DamageEqualToHealthKillsAndTheBodyReturnsFiveSecondsLater) {
    load({.zombies = 20});   // wave 1 fits the pool: a returned zombie is not spawned again
    run(1.0f);   // walk a little, away from the spawn point
    // Ordinary zombies of wave 1 have 2 hit points.
    std::vector<GameObject*> ordinary;
    for (GameObject* z : living()) if (!isBeast(z)) ordinary.push_back(z);
    ASSERT_GE(ordinary.size(), 3u);
    struct Case { int damage; bool dies; };
    const Case cases[] = {{1, false}, {2, true}, {3, true}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("damage " + std::to_string(cases[i].damage));
        GameObject* z = ordinary[i];
        const int kills = spawner->ZombiesKilled;
        ai(z).IsInactive(cases[i].damage);
        EXPECT_EQ(agentOf(z).enabled(), !cases[i].dies);
        EXPECT_EQ(z->getComponent<engine::BoxCollider>()->enabled(), !cases[i].dies);
        EXPECT_EQ(playing(ai(z).bloodParticle), !cases[i].dies);
        EXPECT_EQ(playing(ai(z).deadParticle), cases[i].dies);
        EXPECT_EQ(z->getComponent<engine::AudioSource>()->isPlaying(), cases[i].dies) << "the death sound";
        EXPECT_EQ(animator(z).getInteger("Health"), cases[i].dies ? 0 : 1);
        EXPECT_EQ(spawner->ZombiesKilled - kills, cases[i].dies ? 1 : 0);
    }

    GameObject* dead = ordinary[1];
    const glm::vec3 fell = dead->transform().position();
    const glm::vec3 spawn = ai(dead).Spawn;
    ASSERT_GT(glm::distance(fell, spawn), 0.5f);
    run(4.9f);
    EXPECT_TRUE(dead->activeSelf());
    EXPECT_EQ(dead->name(), "Zombie");
    EXPECT_LT(glm::distance(dead->transform().position(), fell), 1e-4f) << "it lies where it fell";
    run(0.2f);
    EXPECT_FALSE(dead->activeSelf());
    EXPECT_EQ(dead->name(), "InactiveZombie");
    EXPECT_EQ(dead->transform().position(), spawn);
    EXPECT_EQ(spawner->hazardCount, 8) << "two have reported back";
    EXPECT_TRUE(ordinary[0]->activeSelf()) << "the wounded one walks on";
}

TEST_F(ZombieLevel, HitPointsLostOutsideTheDamageOperationKillAtTheNextFrame) {
    load({.zombies = 1});
    GameObject* z = zombies[0];
    ai(z).Health = 0.0f;
    engine.frame(kStep);
    EXPECT_FALSE(agentOf(z).enabled());
    EXPECT_EQ(spawner->ZombiesKilled, 1);
    engine.frame(kStep);
    EXPECT_EQ(spawner->ZombiesKilled, 1) << "it dies once";
}

TEST_F(ZombieLevel, AStrikeLandsOnThePlayerAndEmptiesTheMeter) {
    load({.zombies = 1, .player = {0, 1, 4}, .strikes = true, .playerController = true,
          .zombieAt = [](int) { return glm::vec3(0, 1, -4); }});
    ASSERT_NE(character, nullptr);
    GameObject* z = zombies[0];
    ASSERT_TRUE(isBeast(z)) << "the first of the wave";
    // It reaches the player within about 2 s, but no strike starts before the game clock passes 4 s.
    ai(z).attackRepeatTime = 4.0f;
    spawner->currentComboPoint = 3.5f;
    const float unhurt = character->Health;
    int n = 0;
    while (character->Health == unhurt && n++ < 500) engine.frame(kStep);
    ASSERT_NE(character->Health, unhurt) << "no strike within 10 s";
    EXPECT_GT(engine.time().time(), 4.0);
    EXPECT_NEAR(character->Health - unhurt, ai(z).DefaultSPDamage, 1e-5f);
    EXPECT_EQ(spawner->currentComboPoint, 0.0f);
    EXPECT_LE(glm::distance(z->transform().position(), player->transform().position()), 8.0f);

    // A strike whose target walked away meanwhile does nothing.
    const float hurt = character->Health;
    player->transform().setPosition({0, 1, 16});
    engine.frame(kStep);
    engine.frame(kStep);
    ai(z).attackplayer();
    EXPECT_EQ(character->Health, hurt);
}

TEST_F(ZombieLevel, ItTurnsAboutTheVerticalOnlySoItsDropLandsTwoUnitsAhead) {
    // The character's pivot stands higher than a zombie's, as in the arena: a zombie in reach faces it
    // every frame, and must stay upright doing so.
    load({.zombies = 1, .player = {0, 1.9f, 4}, .zombieAt = [](int) { return glm::vec3(0, 1, -4); }});
    GameObject* z = zombies[0];
    ASSERT_TRUE(isBeast(z)) << "the first of the wave, which always drops";
    run(4.0f);
    ASSERT_LE(agentOf(z).remainingDistance(), agentOf(z).stoppingDistance) << "in reach of the player";
    const glm::vec3 forward = z->transform().forward();
    EXPECT_NEAR(forward.y, 0.0f, 1e-5f) << "tilted toward the character's pivot";
    EXPECT_NEAR(z->transform().up().y, 1.0f, 1e-5f);
    EXPECT_GT(glm::dot(glm::vec2(forward.x, forward.z), glm::vec2(0, 1)), 0.9f) << "facing the player";

    ai(z).drops = {healthTemplate};
    kill(z);
    GameObject* healthPool = GameObject::findWithTag("HealthPool");
    GameObject* dropped = nullptr;
    for (std::size_t i = 0; i < healthPool->transform().childCount(); ++i) {
        GameObject* m = &healthPool->transform().child(i)->gameObject();
        if (m->activeSelf()) dropped = m;
    }
    ASSERT_NE(dropped, nullptr);
    const glm::vec3 at = z->transform().position(), drop = dropped->transform().position();
    EXPECT_NEAR(glm::distance(glm::vec2(at.x, at.z), glm::vec2(drop.x, drop.z)), 2.0f, 1e-4f) << "two units ahead";
}

namespace {

// A passage along x between two walls (z = +-2); something may close it at x = 0.
void passage(engine::Scene& s) {
    for (float side : {2.5f, -2.5f}) {
        GameObject* wall = s.createObject("Wall");
        wall->transform().setPosition({0, 1, side});
        wall->addComponent<engine::BoxCollider>().size = {24.0f, 2.0f, 1.0f};
    }
}

/// A placed barrier or barrel across the passage: a solid box that carves the navmesh.
template <class Double>
GameObject* blocker(engine::Scene& s, const char* name) {
    GameObject* o = s.createObject(name);
    o->transform().setPosition({0, 1, 0});
    o->addComponent<engine::BoxCollider>().size = {1.0f, 2.0f, 3.0f};
    o->addComponent<engine::NavMeshObstacle>().size = {1.0f, 2.0f, 3.0f};
    o->addComponent<Double>();
    return o;
}

}  // namespace

class Blocked : public ZombieLevel {
protected:
    /// One zombie at the west end of the passage, the player at the east end, `fill` across the middle.
    void loadPassage(const std::function<void(engine::Scene&)>& fill) {
        load({.zombies = 1, .floor = {24, 10}, .player = {8, 1, 0}, .strikes = true,
              .zombieAt = [](int) { return glm::vec3(-8, 1, 0); },
              .extra = [fill](engine::Scene& s) {
                  passage(s);
                  fill(s);
              }});
        z = zombies[0];
    }
    /// Frames until the zombie's first re-plan has run.
    void untilReplan() {
        const float due = ai(z).TimerNext;
        int n = 0;
        while (ai(z).TimerNext == due && n++ < 700) engine.frame(kStep);
        ASSERT_NE(ai(z).TimerNext, due) << "no re-plan";
    }
    GameObject* z = nullptr;
};

TEST_F(Blocked, AZombieTurnsOnTheBarrierThatClosesItsWayAndStrikesIt) {
    GameObject* barrier = nullptr;
    loadPassage([&](engine::Scene& s) { barrier = blocker<BarrierDouble>(s, "Barrier"); });
    engine.log().drain();
    untilReplan();
    EXPECT_EQ(logged("PathBlocked"), 1);
    EXPECT_EQ(ai(z).currentTarget, barrier);
    EXPECT_FLOAT_EQ(ai(z).TimerNext, 20.0f);

    // Strikes land on the barrier, one point each.
    auto& b = *barrier->getComponent<BarrierDouble>();
    run(3.0f);
    EXPECT_GE(b.damageTaken, 2);

    // With the way open again the next re-plan sends it back to the player.
    barrier->getComponent<engine::NavMeshObstacle>()->setEnabled(false);
    barrier->getComponent<engine::BoxCollider>()->setEnabled(false);
    untilReplan();
    EXPECT_EQ(ai(z).currentTarget, player);
    EXPECT_EQ(logged("PathBlocked"), 0);
}

TEST_F(Blocked, ABarrierThatGoesHandsTheZombieBackToThePlayerInTheSameFrame) {
    GameObject* barrier = nullptr;
    loadPassage([&](engine::Scene& s) { barrier = blocker<BarrierDouble>(s, "Barrier"); });
    untilReplan();
    ASSERT_EQ(ai(z).currentTarget, barrier);
    const float due = ai(z).TimerNext;
    barrier->setActive(false);
    engine.frame(kStep);
    EXPECT_EQ(ai(z).currentTarget, player);
    EXPECT_FLOAT_EQ(ai(z).TimerNext, due + 10.0f) << "the loss forces a re-plan";
}

TEST_F(Blocked, ABarrelBlowsUpAtTheFirstStrike) {
    GameObject* barrel = nullptr;
    loadPassage([&](engine::Scene& s) { barrel = blocker<BarrelDouble>(s, "Barrel"); });
    untilReplan();
    ASSERT_EQ(ai(z).currentTarget, barrel);
    auto& b = *barrel->getComponent<BarrelDouble>();
    int n = 0;
    while (barrel->activeSelf() && n++ < 300) engine.frame(kStep);
    EXPECT_FALSE(barrel->activeSelf());
    EXPECT_EQ(b.damageTaken, 1);
    engine.frame(kStep);
    EXPECT_EQ(ai(z).currentTarget, player);
}

TEST_F(Blocked, TheRayStopsAtTheFirstThingItMeets) {
    GameObject* barrier = nullptr;
    loadPassage([&](engine::Scene& s) {
        barrier = blocker<BarrierDouble>(s, "Barrier");
        // A panel just before the barrier that the navmesh ignores, so only the ray meets it.
        GameObject* panel = s.createObject("Panel");
        panel->transform().setPosition({-0.7f, 1, 0});
        panel->addComponent<engine::BoxCollider>().size = {0.2f, 2.0f, 3.0f};
        panel->addComponent<engine::NavMeshObstacle>().carve = false;
    });
    engine.log().drain();
    untilReplan();
    EXPECT_EQ(logged("PathBlocked"), 1);
    EXPECT_EQ(ai(z).currentTarget, player);
    EXPECT_EQ(barrier->getComponent<BarrierDouble>()->damageTaken, 0);
}
