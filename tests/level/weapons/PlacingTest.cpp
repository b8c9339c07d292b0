// Grenades, rockets and the placed kinds: their intervals, places, pools and blast radii.
#include "WeaponsScene.h"

using namespace weapons_test;

namespace {

// Fixture for the weapons that put an object into the scene. Each kind has a pool, an object
// tagged with the kind's name plus "Pool", whose children are the members waiting for use. Shoot
// takes an idle child, moves it to the end of the pool, places it and switches it on, so the tests
// find the latest one by its position among the children.
class Placing : public WeaponsScene {
protected:
    engine::GameObject& poolOf(const std::string& kind) { return *engine::GameObject::findWithTag(kind + "Pool"); }
    // The index is the present place in the pool and shifts whenever a member is taken; keep the
    // reference to follow one object.
    engine::GameObject& member(const std::string& kind, std::size_t i) {
        return poolOf(kind).transform().child(i)->gameObject();
    }
    // The component bears the same name as its kind.
    float rangeOf(engine::GameObject& o, const std::string& kind) {
        return field<float>(*o.getComponent(kind), "Range");
    }
    // Restarts the shot timer that the other kinds are measured against. It leaves the pistol
    // selected, so choose the kind under test afterwards.
    void pistolShot() {
        gun->weaponType = "Pistol";
        run(1.6f);
        gun->Shoot();
    }
    static void expectNear(glm::vec3 a, glm::vec3 b) {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }
};

}  // namespace

TEST_F(Placing, GrenadeNeedsOneSecondSinceTheLastShot) {
    pistolShot();
    gun->WeaponChange("Granade");
    gun->Ammo_Granade = 2;
    gun->Granade_Range = 10.5f;
    // Held from here on, because the throw moves it from place 0 to place 1.
    engine::GameObject& first = member("Granade", 0);
    // 0.5 s after the pistol shot is too soon; the further 0.6 s below make 1.1 and the throw goes
    // through.
    run(0.5f);
    gun->Shoot();
    EXPECT_EQ(gun->Ammo_Granade, 2);
    EXPECT_FALSE(first.activeSelf());
    EXPECT_FALSE(animator->getBool("Granade"));

    run(0.6f);
    gun->Shoot();
    EXPECT_EQ(gun->Ammo_Granade, 1);
    EXPECT_TRUE(first.activeSelf());
    EXPECT_EQ(first.name(), "Granade");
    EXPECT_EQ(first.transform().siblingIndex(), 1) << "a taken member goes to the end of its pool";
    // The spawn point is at (0.5, 1.5, 0.5) facing +z; grenades leave at height 2, two units ahead.
    expectNear(first.transform().position(), {0.5f, 2.0f, 2.5f});
    EXPECT_EQ(first.transform().rotation(), granadeSpawn->transform().rotation());
    // The gun's radius is handed to the member on the throw.
    EXPECT_FLOAT_EQ(rangeOf(first, "Granade"), 10.5f);
    EXPECT_TRUE(animator->getBool("Granade")) << "the throwing animation";

    gun->Shoot();
    EXPECT_EQ(gun->Ammo_Granade, 1) << "a throw restarts the interval";
}

TEST_F(Placing, RocketWithinItsIntervalKeepsItsAmmunition) {
    pistolShot();
    gun->weaponType = "Rocket";
    gun->Ammo_Rocket = 2;
    gun->Rocket_Range = 10.5f;
    // Refused at 2.0 s after the pistol shot, accepted at 2.6 s.
    run(2.0f);
    gun->Shoot();
    EXPECT_EQ(gun->Ammo_Rocket, 2);
    EXPECT_FALSE(played(emptyClip.get())) << "the empty click is for zero ammunition only";
    EXPECT_FALSE(member("Rocket", 0).activeSelf());

    run(0.6f);
    gun->Shoot();
    EXPECT_EQ(gun->Ammo_Rocket, 1);
    // Place 1 is the end of the pool, where the rocket just taken has gone.
    engine::GameObject& rocket = member("Rocket", 1);
    EXPECT_EQ(rocket.name(), "Rocket");
    // Two units ahead of the gun, two above the character's own position (y 1).
    expectNear(rocket.transform().position(), {0.0f, 3.0f, 2.0f});
    EXPECT_FLOAT_EQ(rangeOf(rocket, "Rocket"), 10.5f);
}

struct PlaceCase {
    const char* kind;
    // A pointer to member, so one test body can work on each kind's own ammunition count.
    int gunScript::*ammo;
    float gunScript::*blast;   ///< Null for the barrier, which has no blast.
};
class Placements : public Placing, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(Placements, TakeTheOldestIdleMemberThenCopyTheTemplate) {
    const PlaceCase& c = GetParam();
    SCOPED_TRACE(c.kind);
    // The character stands on a raised floor facing +x; what it places stands on the ground two units ahead.
    character->transform().setPosition({3, 1, 4});
    // A quarter turn takes forward from +z to +x: from x 3, two units ahead is x 5, with z still
    // 4.
    character->transform().setRotation(engine::Transform::fromEuler({0, 90, 0}));
    // Enough for the two waiting members and one copy, after which the weapon is empty.
    gun->*c.ammo = 3;
    if (c.blast) gun->*c.blast = 10.5f;
    pistolShot();   // placements ignore the shot timer
    gun->weaponType = c.kind;
    gun->Shoot();

    engine::GameObject& placed = member(c.kind, 1);
    EXPECT_EQ(placed.name(), c.kind);
    EXPECT_TRUE(placed.activeSelf());
    expectNear(placed.transform().position(), {5, 0, 4});
    EXPECT_EQ(gun->*c.ammo, 2);
    EXPECT_FLOAT_EQ(rangeOf(placed, c.kind), c.blast ? 10.5f : 7.0f) << "the barrier's own value stays";

    gun->Shoot();
    EXPECT_EQ(member(c.kind, 1).name(), c.kind) << "the other idle member, now last";
    // Both members are in use now, so this one has to be a copy.
    gun->Shoot();
    EXPECT_EQ(gun->*c.ammo, 0);
    ASSERT_EQ(poolOf(c.kind).transform().childCount(), 2u) << "the copy joins on its start";
    e.frame(kStep);
    ASSERT_EQ(poolOf(c.kind).transform().childCount(), 3u);
    engine::GameObject& copy = member(c.kind, 2);
    EXPECT_EQ(copy.name(), c.kind);
    expectNear(copy.transform().position(), {5, 0, 4});
    // The gun's 10.5 is not passed on here, unlike with the pooled members.
    EXPECT_FLOAT_EQ(rangeOf(copy, c.kind), kTemplateRange) << "a copy keeps the template's radius";

    // The fourth call finds no ammunition left and clicks.
    gun->Shoot();
    EXPECT_TRUE(played(emptyClip.get()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Placements,
                         ::testing::Values(PlaceCase{"Mine", &gunScript::Ammo_Mine, &gunScript::Mine_Range},
                                           PlaceCase{"Barrel", &gunScript::Ammo_Barrel, &gunScript::Barrel_Range},
                                           PlaceCase{"Barrier", &gunScript::Ammo_Barrier, nullptr}));
