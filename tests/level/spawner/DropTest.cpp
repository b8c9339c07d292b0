// What a dying zombie drops, decided by the engine's random generator with fixed seeds, and where its
// rocks go.
#include <glm/gtc/quaternion.hpp>

#include "ZombieLevel.h"
#include "engine/core/Random.h"

using namespace zombietest;
using engine::GameObject;

namespace {

/// The draws a drop makes, in order: the roll (1..9), the pick among three drops, and the second pick
/// that a beast makes among the last two when the ammunition is full.
struct Draws { int roll; int pick; int repick; };

/// The first seed from which the engine's generator draws what `want` asks (-1 in a field: anything).
std::uint32_t seedFor(const Draws& want) {
    // Each candidate gets a fresh generator and the three draws in the order and ranges listed
    // above, so a match holds only if nothing else draws between seeding and the drop. The upper
    // bound is exclusive: range(1, 10) gives 1 to 9.
    for (std::uint32_t seed = 1; seed < 200000; ++seed) {
        engine::Random r(seed);
        const int roll = r.range(1, 10);
        const int pick = r.range(0, 3);
        const int repick = r.range(1, 3);
        // For {1, 1, -1} this takes the first seed whose roll is 1 and whose pick is 1, whatever
        // the third draw is.
        if ((want.roll < 0 || roll == want.roll) && (want.pick < 0 || pick == want.pick) &&
            (want.repick < 0 || repick == want.repick)) {
            return seed;
        }
    }
    // The failure is recorded without stopping the test, so the caller still needs a usable seed.
    ADD_FAILURE() << "no seed draws " << want.roll << ", " << want.pick << ", " << want.repick;
    return 1;
}

// Counts the direct children whose own active flag is set. The tag must belong to an existing
// pool, since the result is used unchecked.
int activeMembers(const std::string& tag) {
    GameObject* pool = GameObject::findWithTag(tag);
    int n = 0;
    for (std::size_t i = 0; i < pool->transform().childCount(); ++i) n += pool->transform().child(i)->gameObject().activeSelf();
    return n;
}

/// Scene roots named `name` besides the template itself: copies.
int copies(engine::Scene& s, const std::string& name) {
    int n = 0;
    for (std::size_t i = 0; i < s.rootCount(); ++i) n += s.root(i)->name() == name ? 1 : 0;
    // Without a template under that name the result is -1; the caller compares two counts, so the
    // constant cancels out.
    return n - 1;
}

}  // namespace

// One zombie serves all the cases, so each pass must first undo what the previous one left behind.
TEST_F(ZombieLevel, DropRules) {
    load({.zombies = 1});
    GameObject* z = zombies[0];
    engine::Scene& scene = *engine.scenes().activeScene();
    // Facing +x at (3, 1, -5): a pooled drop lands at (5, 2, -5), a copy at (3, 2, -5).
    const glm::quat east = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    // The shotgun alone decides between full and not full. Every other kind is at its own distinct
    // maximum.
    auto setAmmoFull = [&](bool full) {
        gun->Ammo_Granade = gun->Max_Ammo_Granade = 3;
        gun->Ammo_Rocket = gun->Max_Ammo_Rocket = 4;
        gun->Ammo_Mine = gun->Max_Ammo_Mine = 5;
        gun->Ammo_Barrel = gun->Max_Ammo_Barrel = 6;
        gun->Ammo_Barrier = gun->Max_Ammo_Barrier = 7;
        gun->Ammo_Uzi = gun->Max_Ammo_Uzi = 8;
        gun->Max_Ammo_Shotgun = 9;
        gun->Ammo_Shotgun = full ? 9 : 0;   // a locked kind keeps the ammunition from being full
    };

    enum class Got { Nothing, AmmoTaken, HealthTaken, CreditCopied };
    struct Case { const char* what; bool beast; bool ammoFull; Draws draws; Got got; };
    // Picks index the zombie's drops: 0 ammunition, 1 health, 2 credit. Rolls 1 and 2 let an
    // ordinary zombie drop, while a beast drops on 5 and 9 too.
    const Case cases[] = {
        {"ordinary, roll 3", false, false, {3, -1, -1}, Got::Nothing},
        {"ordinary, roll 9", false, false, {9, -1, -1}, Got::Nothing},
        {"ordinary, roll 1, health", false, false, {1, 1, -1}, Got::HealthTaken},
        {"ordinary, roll 2, ammunition", false, false, {2, 0, -1}, Got::AmmoTaken},
        {"ordinary, roll 1, ammunition while full", false, true, {1, 0, -1}, Got::Nothing},
        {"ordinary, roll 2, credit from an empty pool", false, false, {2, 2, -1}, Got::CreditCopied},
        {"beast, roll 9, health", true, false, {9, 1, -1}, Got::HealthTaken},
        {"beast, ammunition while not full", true, false, {5, 0, -1}, Got::AmmoTaken},
        {"beast, ammunition while full picks again: health", true, true, {5, 0, 1}, Got::HealthTaken},
        {"beast, ammunition while full picks again: credit", true, true, {5, 0, 2}, Got::CreditCopied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ai(z).BuildZombie(c.beast);
        setAmmoFull(c.ammoFull);
        z->transform().setPosition({3, 1, -5});
        z->transform().setRotation(east);
        // Puts every pickup back to idle under the name the level gave it. Otherwise the
        // ammunition taken in the fourth case would still be active in the fifth, which expects
        // none.
        for (const char* tag : {"AmmoPool", "HealthPool"}) {
            GameObject* p = GameObject::findWithTag(tag);
            for (std::size_t i = 0; i < p->transform().childCount(); ++i) {
                GameObject& m = p->transform().child(i)->gameObject();
                m.setActive(false);
                m.setName(std::string("Inactive") + (tag[0] == 'A' ? "Ammo" : "Health"));
            }
        }
        // Copies from earlier cases stay in the scene, so only the increase counts: the last case
        // goes from one copy to two.
        const int creditCopies = copies(scene, "Credit");

        // Seeding comes last before the drop, so that no set-up step can use up one of the chosen
        // draws.
        engine::Random::get().setSeed(seedFor(c.draws));
        ai(z).dropItem();

        // All three outcomes are checked in every case, so Nothing means that no pool and no copy
        // changed.
        EXPECT_EQ(activeMembers("AmmoPool"), c.got == Got::AmmoTaken ? 1 : 0);
        EXPECT_EQ(activeMembers("HealthPool"), c.got == Got::HealthTaken ? 1 : 0);
        EXPECT_EQ(copies(scene, "Credit") - creditCopies, c.got == Got::CreditCopied ? 1 : 0);
        if (c.got == Got::AmmoTaken || c.got == Got::HealthTaken) {
            GameObject* p = GameObject::findWithTag(c.got == Got::AmmoTaken ? "AmmoPool" : "HealthPool");
            GameObject& first = p->transform().child(0)->gameObject();
            EXPECT_TRUE(first.activeSelf()) << "the first idle member, left where it is in the pool";
            // The quarter turn about y points forward along +x: two units ahead and one up from
            // (3, 1, -5).
            EXPECT_NEAR(glm::distance(first.transform().position(), glm::vec3(5, 2, -5)), 0.0f, 1e-4f);
            EXPECT_NEAR(glm::dot(first.transform().rotation(), east), 1.0f, 1e-4f);
        }
        if (c.got == Got::CreditCopied) {
            // The new copy is expected as the last root; the name check below stops the test if
            // something else stands there.
            GameObject* copy = scene.root(scene.rootCount() - 1);
            ASSERT_EQ(copy->name(), "Credit");
            EXPECT_NEAR(glm::distance(copy->transform().position(), glm::vec3(3, 2, -5)), 0.0f, 1e-4f);
            EXPECT_TRUE(copy->activeSelf());
        }
    }
}

TEST_F(ZombieLevel, RocksComeFromTheirPoolOrAreCopiesOfTheLaunchPoint) {
    load({.zombies = 1});
    GameObject* z = zombies[0];
    GameObject* hand = ai(z).RockSpawn;
    // With no rotation, the launch point's local offset (0.3, 0.5, 0.4) simply adds to this
    // position, and the rock leaves half a unit higher and two units further along z.
    z->transform().setPosition({0, 1, 0});
    z->transform().setRotation(glm::quat(1, 0, 0, 0));
    // The launch point stands at (0.3, 1.5, 0.4) facing +z: rocks leave from (0.3, 2, 2.4).
    const glm::vec3 at(0.3f, 2.0f, 2.4f);

    GameObject* rock = &rockPool->transform().child(0)->gameObject();
    // A second child gives the sibling index check its meaning: an only child would have index 0
    // even after being moved to the end.
    GameObject* other = engine.scenes().activeScene()->createObject("Pebble", &rockPool->transform());
    ai(z).throwObject();
    EXPECT_TRUE(rock->activeSelf());
    EXPECT_NEAR(glm::distance(rock->transform().position(), at), 0.0f, 1e-4f);
    EXPECT_EQ(rock->transform().siblingIndex(), 0) << "not moved to the end";
    EXPECT_EQ(rock->name(), "InactiveRock") << "rocks keep their idle name";
    (void)other;

    // No idle rock: a copy of the launch point itself.
    rock->setName("Thrown");
    // The old count doubles as the index of the root added next, which is why the count is
    // asserted before that root is read.
    const std::size_t roots = engine.scenes().activeScene()->rootCount();
    ai(z).throwObject();
    ASSERT_EQ(engine.scenes().activeScene()->rootCount(), roots + 1);
    GameObject* copy = engine.scenes().activeScene()->root(roots);
    EXPECT_EQ(copy->name(), hand->name());
    EXPECT_NEAR(glm::distance(copy->transform().position(), at), 0.0f, 1e-4f);
}
