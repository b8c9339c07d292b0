// Barrels and barriers: turning solid a second after placement, going out, collapsing, the barrel chain.
#include <glm/gtc/quaternion.hpp>

#include "ExplosivesFixture.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "level/explosives/Barrel.h"
#include "level/explosives/Barrier.h"
#include "level/spawner/Pool.h"
#include "level/cameras/ShakeCamera.h"

using namespace engine;
using explosivestest::aheadOnGround;
using explosivestest::expectAt;
using explosivestest::LevelTest;

namespace {

// The scenes put barrels, barriers and explosions under one pool each. Tests strike them through
// IsInactive or set off a blast, then step time past the one-second delays. Because names, active
// flags and colliders all change as an object moves between pool and play, the checks look at them
// together.
class Placeables : public LevelTest {
protected:
    /// A barrel in the barrel pool; `placed` ones stand in play from the start with their collider on.
    Barrel& barrel(Scene& s, glm::vec3 pos, bool placed, float yaw = 0.0f) {
        GameObject* fx = nullptr;
        // The name has to agree with the state: "InactiveBarrel" is what the tests ask the pool
        // for, while a placed barrel already carries its name in play.
        GameObject* o = solid(s, placed ? "Barrel" : "InactiveBarrel", pos, barrelPool, placed, &fx);
        // The yaw decides where the blast lands, 2 units ahead of the barrel: 90 degrees sends it
        // towards +x, and 180 towards -z.
        o->transform().setEulerAngles({0.0f, yaw, 0.0f});
        if (!placed) o->setActive(false);
        Barrel& b = o->addComponent<Barrel>();
        b.buildParticle = fx;
        // A borrowed pointer. The fixture owns the template, and every barrel made here shares it.
        b.Explosion = templ.get();
        return b;
    }
    Barrier& barrier(Scene& s, glm::vec3 pos) {
        GameObject* fx = nullptr;
        // The barrier starts active but with its solidity off, so it has its first second still to
        // go when the scene loads.
        GameObject* o = solid(s, "Barrier", pos, barrierPool, false, &fx);
        object(s, "Model", pos, o)->transform().setAsFirstSibling();  // the visible model comes first
        Barrier& b = o->addComponent<Barrier>();
        b.buildParticle = fx;
        return b;
    }
    // Call this before barrel or barrier, which use these pools as parents. `explosions` is the
    // number of blasts that can be live at once without waiting for one to return.
    void pools(Scene& s, int explosions) {
        explosionPool = pool(s, "ExplosionPool");
        for (int i = 0; i < explosions; ++i) idleExplosion(s, *explosionPool);
        barrelPool = pool(s, "BarrelPool");
        barrierPool = pool(s, "BarrierPool");
    }
    /// Sets off the first idle explosion of the pool at `at` [Range 7].
    GameObject* blast(glm::vec3 at) {
        level::TakeOptions o;
        o.idle = level::IdleTest::ByInactive;
        return level::Pool::take(*explosionPool, "InactiveExplosion", at, glm::quat(1, 0, 0, 0), o);
    }
    static bool rayHits(glm::vec3 from, glm::vec3 to) {
        // The ray runs one unit past `to`: from z = -10 to z = 5 the length is 15 and the reach
        // 16. It reports a hit on anything along the way, so the line must otherwise be clear.
        return Physics::raycast(from, to - from, glm::length(to - from) + 1.0f);
    }

    std::unique_ptr<GameObject> templ = explosionTemplate();
    GameObject *explosionPool = nullptr, *barrelPool = nullptr, *barrierPool = nullptr;
};

}  // namespace

TEST_F(Placeables, ABarrelBesideAnExplodingOneGoesOutInTheSameFrameWithItsOwnPooledBlast) {
    Barrel *first = nullptr, *second = nullptr, *far = nullptr;
    ShakeCamera* shake = nullptr;
    load([&](Scene& s) {
        GameObject* cam = object(s, "Main Camera", {0, 20, -10});
        cam->setTag("MainCamera");
        cam->addComponent<Camera>();
        shake = &cam->addComponent<ShakeCamera>();
        // Two blasts are expected from three idle explosions, so one must stay unused, which the
        // count of active ones confirms.
        pools(s, 3);
        first = &barrel(s, {0, 0, 0}, true, 90.0f);
        second = &barrel(s, {4, 0, 1}, true, 180.0f);
        far = &barrel(s, {40, 0, 0}, true);
    });
    run(1.1f);
    ASSERT_TRUE(solidNow(second->gameObject()));
    const glm::vec3 firstBlast = aheadOnGround(first->gameObject());
    const glm::vec3 secondBlast = aheadOnGround(second->gameObject());
    first->Range = 3.0f;    // from (2, 0, 0) it reaches the second barrel, not the far one
    // The first blast at (2, 0, 0) is about 2.24 from the second barrel at (4, 0, 1), inside its
    // range of 3. The differing ranges also let the checks tell whose blast is whose.
    second->Range = 2.5f;

    first->IsInactive(1);   // a zombie's strike

    // No frame has run since the strike, so the whole chain must have finished inside that one
    // call.
    for (Barrel* b : {first, second}) {
        EXPECT_FALSE(b->gameObject().activeSelf());
        EXPECT_EQ(b->gameObject().name(), "InactiveBarrel");
        EXPECT_FALSE(solidNow(b->gameObject())) << "a barrel that went out is soft until its next second is over";
    }
    EXPECT_TRUE(far->gameObject().activeSelf());
    ASSERT_EQ(explosionPool->transform().childCount(), 3u) << "both blasts came from the pool";
    int active = 0;
    bool sawFirst = false, sawSecond = false;
    for (std::size_t i = 0; i < 3; ++i) {
        GameObject& x = explosionPool->transform().child(i)->gameObject();
        if (!x.activeSelf()) continue;
        ++active;
        EXPECT_EQ(x.name(), "Explosion");
        const glm::vec3 p = x.transform().position();
        const float range = x.getComponent<Explosion>()->Range;
        // Blasts are matched by position rather than child index, so the test does not depend on
        // which pooled explosion served which barrel.
        if (glm::length(p - firstBlast) < 1e-4f) sawFirst = range == 3.0f;
        if (glm::length(p - secondBlast) < 1e-4f) sawSecond = range == 2.5f;
    }
    EXPECT_EQ(active, 2);
    EXPECT_TRUE(sawFirst) << "2 units ahead of the first barrel, with its range";
    EXPECT_TRUE(sawSecond) << "2 units ahead of the second barrel, with its range";
    EXPECT_TRUE(shake->Shaking) << "an explosion shakes the main camera";

    run(1.6f);
    for (std::size_t i = 0; i < 3; ++i) {
        GameObject& x = explosionPool->transform().child(i)->gameObject();
        EXPECT_FALSE(x.activeSelf());
        EXPECT_EQ(x.name(), "InactiveExplosion");
    }
}

TEST_F(Placeables, ABarrelTakenFromThePoolCannotBeHitInItsFirstSecond) {
    load([&](Scene& s) {
        // The barrel goes out twice only 0.3 s apart further down, so the second blast may not be
        // able to reuse the first one's explosion.
        pools(s, 2);
        barrel(s, {0, 0, 0}, false);
    });
    const glm::vec3 eye{0.0f, 0.5f, -10.0f};
    auto place = [&] {
        // With a single barrel in the pool, each placement must hand back the same object, which
        // is how a timer left from an earlier placement could reach a later one.
        return level::Pool::take(*barrelPool, "InactiveBarrel", {0, 0, 5}, glm::quat(1, 0, 0, 0));
    };
    GameObject* b = place();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name(), "Barrel");
    run(0.5f);
    EXPECT_FALSE(rayHits(eye, {0, 0.5f, 5}));
    run(0.6f);
    EXPECT_TRUE(rayHits(eye, {0, 0.5f, 5})) << "solid after its first second";
    EXPECT_TRUE(solidNow(*b));

    // Struck within its first second after the next placement, then placed again: the first placement's
    // turn to solid must not make the third one solid early.
    b->getComponent<Barrel>()->IsInactive(1);
    ASSERT_EQ(place(), b);
    run(0.3f);
    b->getComponent<Barrel>()->IsInactive(1);
    EXPECT_FALSE(b->activeSelf());
    run(0.2f);
    ASSERT_EQ(place(), b);
    // Counting from the second placement, its turn to solid would have come at 1.0 s, and the
    // third, placed at 0.5 s, is due at 1.5 s. The checks at 1.2 s and 1.6 s fall on either side
    // of that.
    run(0.7f);  // 1.2 s after the second placement, 0.7 s after the third
    EXPECT_FALSE(solidNow(*b));
    EXPECT_FALSE(rayHits(eye, {0, 0.5f, 5}));
    run(0.4f);
    EXPECT_TRUE(rayHits(eye, {0, 0.5f, 5}));
}

TEST_F(Placeables, ABarrierStandsAtZeroHealthAndCollapsesAtTheSecondBlast) {
    Barrier* b = nullptr;
    load([&](Scene& s) {
        // A single explosion serves both blasts, so the second can be taken only after the first
        // has returned.
        pools(s, 1);
        b = &barrier(s, {0, 0, 0});
    });
    GameObject& o = b->gameObject();
    EXPECT_FALSE(solidNow(o)) << "not solid before its first second";
    run(1.1f);
    ASSERT_TRUE(solidNow(o));

    ASSERT_NE(blast({0, 0, 2}), nullptr);
    // A blast costs 10 and acts within the take itself, with no frame in between: 10 - 10 = 0, and
    // the second brings it to -10. Collapse needs a value below 0.
    EXPECT_FLOAT_EQ(b->Health, 0.0f);
    EXPECT_TRUE(o.activeSelf());
    EXPECT_TRUE(solidNow(o)) << "health 0 is not below 0";
    EXPECT_EQ(o.name(), "Barrier");

    run(1.6f);  // the explosion has gone back to the pool
    ASSERT_NE(blast({0, 0, 2}), nullptr);
    EXPECT_FLOAT_EQ(b->Health, -10.0f);
    EXPECT_TRUE(o.activeSelf()) << "collapsing for one second";
    EXPECT_FALSE(o.getComponent<BoxCollider>()->enabled()) << "no longer hit";
    EXPECT_TRUE(o.getComponent<NavMeshObstacle>()->enabled()) << "still blocks the zombies' way";
    EXPECT_TRUE(b->buildParticle->getComponent<ParticleSystem>()->isPlaying());

    run(1.1f);
    EXPECT_FALSE(o.activeSelf());
    EXPECT_EQ(o.name(), "InactiveBarrier");
    // Health is restored on the way back to the pool, so the next placement starts at full
    // strength.
    EXPECT_FLOAT_EQ(b->Health, 10.0f);
    EXPECT_FALSE(o.getComponent<NavMeshObstacle>()->enabled());
    EXPECT_FALSE(o.getComponent<BoxCollider>()->enabled());
    ASSERT_EQ(o.transform().child(0)->gameObject().name(), "Model");
    EXPECT_EQ(o.transform().child(0)->localScale(), glm::vec3(0.0f)) << "its model is hidden";
}

TEST_F(Placeables, ZombieStrikesCollapseABarrierAtTheEleventhAndLaterStrikesSpareItsNextPlacement) {
    Barrier* b = nullptr;
    load([&](Scene& s) {
        pools(s, 0);
        b = &barrier(s, {0, 0, 0});
        // Renaming and deactivating by hand gives the barrier the state of a returned one, so that
        // place can find it.
        b->gameObject().setName("InactiveBarrier");
        b->gameObject().setActive(false);
    });
    GameObject& o = b->gameObject();
    auto place = [&] { return level::Pool::take(*barrierPool, "InactiveBarrier", {0, 0, 0}, glm::quat(1, 0, 0, 0)); };
    ASSERT_EQ(place(), &o);
    run(1.1f);
    // Each strike costs 1, so ten take Health from 10 to 0 and the eleventh makes it -1.
    for (int strike = 1; strike <= 10; ++strike) b->IsInactive(1);
    EXPECT_FLOAT_EQ(b->Health, 0.0f);
    EXPECT_TRUE(o.getComponent<BoxCollider>()->enabled()) << "10 strikes leave it standing";
    b->IsInactive(1);
    EXPECT_FALSE(o.getComponent<BoxCollider>()->enabled()) << "the 11th brings it down";

    // The zombies go on striking while it collapses; a later strike's return must not end the next placement.
    run(0.5f);
    // This strike lands 0.5 s into the collapse. If it started a return of its own, that would
    // come 1.5 s after the eleventh strike, while the new placement is made at 1.2 s and checked
    // at 1.7 s.
    b->IsInactive(1);
    run(0.6f);
    ASSERT_FALSE(o.activeSelf());
    EXPECT_FLOAT_EQ(b->Health, 10.0f);
    run(0.1f);
    ASSERT_EQ(place(), &o) << "placed again";
    run(0.5f);  // past the moment a second return would have come
    EXPECT_TRUE(o.activeSelf());
    EXPECT_EQ(o.name(), "Barrier");
    run(0.6f);
    EXPECT_TRUE(solidNow(o));
}

TEST_F(Placeables, ABarrierThatCollapsesInItsFirstSecondDoesNotTurnSolidAgain) {
    Barrier* b = nullptr;
    load([&](Scene& s) {
        pools(s, 0);
        b = &barrier(s, {0, 0, 0});
    });
    run(0.5f);
    // From 0 a single strike is enough to start the collapse, here half a second before the
    // barrier would have turned solid.
    b->Health = 0.0f;
    b->IsInactive(1);
    run(0.6f);  // past its turn to solid
    EXPECT_TRUE(b->gameObject().activeSelf());
    EXPECT_FALSE(b->gameObject().getComponent<BoxCollider>()->enabled());
    // The collapse began at 0.5 s and ends at 1.5 s; this run reaches 1.6 s.
    run(0.5f);
    EXPECT_FALSE(b->gameObject().activeSelf());
    EXPECT_FALSE(solidNow(b->gameObject()));
}

// The outer blast found the barrier before the inner one brought it down; whichever order the query gives
// (colliders that joined the world later come later), a collapsed barrier is not struck again.
TEST_F(Placeables, ABlastSparesWhatAnInnerBlastOfTheChainPutOut) {
    Barrel* b = nullptr;
    Barrier* wall = nullptr;
    load([&](Scene& s) {
        pools(s, 4);
        b = &barrel(s, {0, 0, 0}, true, 180.0f);  // its blast lands at (0, 0, -2)
        wall = &barrier(s, {0, 0, 3});
    });
    run(1.2f);
    for (bool barrelJoinsLast : {true, false}) {
        ASSERT_TRUE(solidNow(wall->gameObject()));
        Collider& rejoins = barrelJoinsLast ? static_cast<Collider&>(*b->gameObject().getComponent<BoxCollider>())
                                            : *wall->gameObject().getComponent<BoxCollider>();
        // Switching the collider off and on makes it rejoin the physics world, so each pass puts a
        // different one of the two last.
        rejoins.setEnabled(false);
        rejoins.setEnabled(true);
        // From 5, one hit leaves -5 and collapses the barrier, while a second would leave -15, so
        // the value counts the hits. At the full 10, the inner blast would leave it standing at 0.
        wall->Health = 5.0f;
        b->Range = 6.0f;  // reaches the barrier from (0, 0, -2)
        // At (0, 0, 1) the outer blast is 1 unit from the barrel and 2 from the barrier. The
        // barrel's own blast is 5 units from the barrier, within its range of 6.
        ASSERT_NE(blast({0, 0, 1}), nullptr) << "an outer blast that finds both";
        EXPECT_FALSE(b->gameObject().activeSelf());
        EXPECT_FLOAT_EQ(wall->Health, -5.0f) << (barrelJoinsLast ? "barrel last" : "barrier last");

        // Both back for the next order.
        run(2.0f);
        // The take sets the rotation anew, so the half turn must be given again for the barrel's
        // blast to land at z = -2 on the second pass.
        ASSERT_EQ(level::Pool::take(*barrelPool, "InactiveBarrel", {0, 0, 0}, Transform::fromEuler({0, 180, 0})),
                  &b->gameObject());
        ASSERT_EQ(level::Pool::take(*barrierPool, "InactiveBarrier", {0, 0, 3}, glm::quat(1, 0, 0, 0)), &wall->gameObject());
        // Longer than the one-second delay, so the barrier is solid again when the next pass
        // asserts it.
        run(1.2f);
    }
}
