// The combo upgrade table, the unlocks and the pickups' ammunition rules.
#include <algorithm>
#include <map>

#include "WeaponsScene.h"

using namespace weapons_test;

namespace {

using Values = std::map<std::string, double>;

// The tests here take a snapshot with numbers() before and after a call and compare the two with
// changed(). A field that moves when it shouldn't therefore fails a test as surely as one that
// stays put.
class Upgrades : public WeaponsScene {
protected:
    void SetUp() override {
        // gun is null until the base has loaded the scene, so the assignments below must follow
        // this call. They also come after the first frame, which therefore can't overwrite them.
        WeaponsScene::SetUp();
        // Every kind but the grenades locked, each with a maximum of its own.
        gun->Ammo_Granade = 3;
        gun->Max_Ammo_Granade = 5;
        gun->Max_Ammo_Rocket = 2;
        gun->Max_Ammo_Mine = 3;
        gun->Max_Ammo_Barrel = 4;
        gun->Max_Ammo_Barrier = 5;
        gun->Max_Ammo_Uzi = 10;
        gun->Max_Ammo_Shotgun = 6;
        // Drops what loading and the first frame recorded, so a test's event list holds only its
        // own calls.
        events().clear();
    }
    /// Every number of the gun but the combo record itself.
    Values numbers() const {
        Values v;
        // Goes by the field descriptions of the type, so a number added to them is covered without
        // an edit here.
        for (const engine::FieldInfo& f : gun->typeInfo().fields) {
            // This one moves on each step of a climb and would make every difference non-empty;
            // the tests check it directly.
            if (f.name == "highestComboSoFar") continue;
            // in() gives an untyped address, so the kind has to be checked before the cast. Both
            // kinds are widened to double to share one map.
            if (f.kind == engine::FieldKind::Int) v[f.name] = *static_cast<const int*>(f.in(*gun));
            if (f.kind == engine::FieldKind::Float) v[f.name] = *static_cast<const float*>(f.in(*gun));
        }
        return v;
    }
    // Exact comparison is right here, since an untouched field reads back the same value. Both
    // maps must come from numbers(): at() throws if a name in `after` is missing from `before`.
    static Values changed(const Values& before, const Values& after) {
        Values d;
        for (const auto& [name, value] : after)
            if (before.at(name) != value) d[name] = value;
        return d;
    }
    // Looking backwards from position 0 makes rfind a prefix test, and 16 is the length of
    // "UpgradeUnlocked:", so just the text shown to the player remains.
    std::vector<std::string> messages() const {
        std::vector<std::string> m;
        for (const auto& ev : events())
            if (ev.rfind("UpgradeUnlocked:", 0) == 0) m.push_back(ev.substr(16));
        return m;
    }
    // The argument order is that of the columns in the pickup cases. Rocket, mine and barrier
    // counts are left as they are.
    void setAmmo(int uzi, int shotgun, int barrel, int granade) {
        gun->Ammo_Uzi = uzi;
        gun->Ammo_Shotgun = shotgun;
        gun->Ammo_Barrel = barrel;
        gun->Ammo_Granade = granade;
    }
};

// One step of the climb, with the values fields hold after it rather than the amounts added. Row
// 17 follows from the uzi maximum of 10: doubled to 20, then the count filled to 20.
struct Row {
    // Rows must be in ascending order, because the climb moves through the table with a single
    // cursor.
    int combo;
    // The complete set: a field that changes but isn't named here fails the climb. Repeated
    // upgrades build on each other, as Barrel_Range does by going to 10.5 and then, half as much
    // again, to 15.75.
    Values changes;
    const char* message;
};

// The table as the game's design gives it, replayed from the maxima set up above (each doubling refills).
const Row kTable[] = {
    {3, {{"Pistol_Fire_Rate", 0.75}}, "Single Shot, Fire Rate Increase"},
    {5, {{"UnlockedWeapons", 1}, {"Ammo_Uzi", 10}}, "Rapid Fire, Unlocked"},
    {8, {{"Pistol_Damage", 2}}, "Single Shot, Damage Increase"},
    {10, {{"UnlockedWeapons", 2}, {"Ammo_Shotgun", 6}}, "Scatter Shot, Unlocked"},
    {13, {{"Uzi_Fire_Rate", 0.075f}}, "Rapid Fire, Fire Rate Increase"},
    {15, {{"UnlockedWeapons", 3}, {"Ammo_Barrel", 4}}, "Explosive Barrel, Unlocked"},
    {17, {{"Max_Ammo_Uzi", 20}, {"Ammo_Uzi", 20}}, "Rapid Fire, Ammo Increase"},
    {18, {{"Shotgun_Fire_Rate", 0.8f}}, "Scatter Shot, Fire Rate Increase"},
    {21, {{"Max_Ammo_Shotgun", 12}, {"Ammo_Shotgun", 12}}, "Scatter Shot, Ammo Increase"},
    {23, {{"Uzi_Range", 75}}, "Rapid Fire, Range Increase"},
    {26, {{"Max_Ammo_Barrel", 8}, {"Ammo_Barrel", 8}}, "Explosive Barrel, Ammo Increase"},
    {30, {{"UnlockedWeapons", 4}, {"Ammo_Barrier", 5}}, "Barrier, Unlocked"},
    {31, {{"Shotgun_spread", 0.015f}}, "Scatter Shot, Spread Increase"},
    {32, {{"Barrel_Range", 10.5}}, "Explosive Barrel, Bigger Bang"},
    {35, {{"Shotgun_Range", 45}}, "Scatter Shot, Range Increase"},
    {36, {{"Max_Ammo_Barrel", 16}, {"Ammo_Barrel", 16}}, "Explosive Barrel, Ammo Increase"},
    {37, {{"Max_Ammo_Barrier", 10}, {"Ammo_Barrier", 10}}, "Barrier, Ammo Increase"},
    {39, {{"Max_Ammo_Uzi", 40}, {"Ammo_Uzi", 40}}, "Rapid Fire, Ammo Increase"},
    {40, {{"UnlockedWeapons", 5}, {"Ammo_Mine", 3}}, "Mines, Unlocked"},
    {41, {{"Max_Ammo_Shotgun", 24}, {"Ammo_Shotgun", 24}}, "Scatter Shot, Ammo Increase"},
    {42, {{"Max_Ammo_Granade", 10}, {"Ammo_Granade", 10}}, "Granade, Ammo Increase"},
    {43, {{"Shotgun_Fire_Rate", 0.4f}}, "Scatter Shot, Fire Rate Increase"},
    {44, {{"Barrel_Range", 15.75}}, "Explosive Barrel, Bigger Bang"},
    {45, {{"Granade_Range", 10.5}}, "Granade, Bigger Bang"},
    {47, {{"Mine_Range", 10.5}}, "Mine, Bigger Bang"},
    {48, {{"Uzi_Damage", 4}}, "Rapid Fire, Damage Increase"},
    {50, {{"UnlockedWeapons", 6}, {"Ammo_Rocket", 2}}, "Rockets, Unlocked"},
    {51, {{"Shotgun_spread", 0.0225f}}, "Scatter Shot, Spread Increase"},
    {52, {{"Max_Ammo_Granade", 20}, {"Ammo_Granade", 20}}, "Granade, Ammo Increase"},
    {53, {{"Max_Ammo_Barrier", 20}, {"Ammo_Barrier", 20}}, "Barrier, Ammo Increase"},
    {54, {{"Max_Ammo_Mine", 6}, {"Ammo_Mine", 6}}, "Mine, Ammo Increase"},
    {56, {{"Shotgun_Damage", 2}}, "Scatter Shot, Damage Increase"},
    {57, {{"Granade_Range", 15.75}}, "Granade, Bigger Bang"},
    {58, {{"Mine_Range", 15.75}}, "Mine, Bigger Bang"},
    {59, {{"Rocket_Fire_Rate", 1.25}}, "Rockets, Fire Rate Increase"},
    {61, {{"Uzi_Range", 112.5}}, "Rapid Fire, Range Increase"},
    {62, {{"Mine_Range", 23.625}}, "Mine, Bigger Bang"},
    {64, {{"Max_Ammo_Mine", 12}, {"Ammo_Mine", 12}}, "Mine, Ammo Increase"},
    {66, {{"Max_Ammo_Rocket", 4}, {"Ammo_Rocket", 4}}, "Rocket, Ammo Increase"},
    {72, {{"Rocket_Range", 10.5}}, "Rocket, Bigger Bang"},
    {85, {{"Max_Ammo_Rocket", 8}, {"Ammo_Rocket", 8}}, "Rocket, Ammo Increase"},
};

}  // namespace

TEST_F(Upgrades, ComboClimbReplaysTheWholeTableOnce) {
    // Points at the next row due and advances only once that row has been checked, so a combo
    // value without a row leaves it in place.
    const Row* next = std::begin(kTable);
    // Runs past the last row at 85, which also shows that nothing is granted after the table ends.
    for (int n = 0; n <= 90; ++n) {
        SCOPED_TRACE(n);
        const Values before = numbers();
        events().clear();
        gun->weaponUpgrade(n);
        EXPECT_EQ(gun->highestComboSoFar, n);
        const Values d = changed(before, numbers());
        if (next == std::end(kTable) || next->combo != n) {
            // The streamed text is evaluated only when the check fails, and then d has an element,
            // so begin() can be dereferenced.
            EXPECT_TRUE(d.empty()) << "no row at " << n << ", yet " << d.begin()->first << " changed";
            EXPECT_TRUE(events().empty());
            continue;
        }
        // Equal sizes, together with each expected name being found below, mean that the two sets
        // of fields are the same.
        ASSERT_EQ(d.size(), next->changes.size());
        for (const auto& [name, value] : next->changes) {
            // Has to be an ASSERT, since at() on the next line would throw for a missing name.
            ASSERT_TRUE(d.count(name)) << name;
            EXPECT_NEAR(d.at(name), value, 1e-6) << name;
        }
        std::vector<std::string> expected;
        // Unlock rows refresh the ammunition display before their message. Doubling rows also
        // change a count, yet are expected to send the message alone.
        const bool unlock = next->changes.count("UnlockedWeapons") > 0;
        if (unlock) expected.push_back("AmmoCountUpdate");
        // At 50 UnlockedWeapons reaches 6, its highest value in the table, and the achievement
        // falls between the refresh and the message.
        if (n == 50) expected.push_back("achievement:AllWeaponsUnlocked");
        expected.push_back(std::string("UpgradeUnlocked:") + next->message);
        EXPECT_EQ(events(), expected);
        ++next;
    }
    EXPECT_EQ(next, std::end(kTable)) << "every row ran";
    // Grenades started at 3 of 5, so they can only be full here because the doubling at 42 filled
    // them.
    EXPECT_TRUE(gun->CheckAmmoFull()) << "every unlock and doubling refilled its kind";
}

TEST_F(Upgrades, ResetComboShowsNothingUntilTheBestIsPassed) {
    for (int n = 0; n <= 10; ++n) gun->weaponUpgrade(n);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Single Shot, Fire Rate Increase", "Rapid Fire, Unlocked",
                                                    "Single Shot, Damage Increase", "Scatter Shot, Unlocked"}));
    // Empties the log of the first climb, so the lines compared below come from the second alone.
    e.log().drain();
    events().clear();
    // 0 to 10 don't exceed the best of 10, while 11 and 12 do but have no row, so no message may
    // appear.
    for (int n = 0; n <= 12; ++n) gun->weaponUpgrade(n);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(gun->highestComboSoFar, 12);
    const std::vector<std::string> lines = e.log().drain();
    // Each line shows the best as it was before the update: at 11 it still reads 10.
    EXPECT_EQ(lines, (std::vector<std::string>{"  comboammount :11  highestComboSoFar :10",
                                               "  comboammount :12  highestComboSoFar :11"}))
        << "values at or below the best are ignored without a line";
    gun->weaponUpgrade(13);
    EXPECT_EQ(messages(), std::vector<std::string>{"Rapid Fire, Fire Rate Increase"});
}

TEST_F(Upgrades, AKindWithoutMaximumStaysEmptyThroughUnlockAndDoubling) {
    gun->Max_Ammo_Uzi = 0;
    // Passes the uzi unlock at 5 and its doublings at 17 and 39; twice 0 is still 0, so each
    // refill gives 0.
    for (int n = 0; n <= 40; ++n) gun->weaponUpgrade(n);
    EXPECT_EQ(gun->Ammo_Uzi, 0);
    EXPECT_EQ(gun->Max_Ammo_Uzi, 0);
}

TEST_F(Upgrades, UnlockCheckFillsOnlyItsKindAndAlwaysRefreshes) {
    // 7 unlocks nothing, but the display is refreshed all the same.
    gun->WeaponUnlockCheck(7);
    EXPECT_EQ(gun->UnlockedWeapons, 0);
    EXPECT_EQ(count("AmmoCountUpdate"), 1u);
    gun->Ammo_Barrier = 1;
    // Called without the earlier unlocks, so UnlockedWeapons must be set to 4 outright; counting
    // up from 0 would give 1.
    gun->WeaponUnlockCheck(30);
    EXPECT_EQ(gun->UnlockedWeapons, 4);
    EXPECT_EQ(gun->Ammo_Barrier, 5);
    EXPECT_EQ(gun->Ammo_Uzi, 0) << "the kinds before it are not filled";
    EXPECT_EQ(gun->weaponType, "Pistol");
}

TEST_F(Upgrades, EachPickupRefillsOneKind) {
    struct Case {
        const char* what;
        int unlocked;
        int uzi, shotgun, barrel, granade;   ///< Before (maxima 10, 6, 4, 5).
        // Four numbers for each pickup, so twelve mean three pickups. In the first case the empty
        // uzi goes to 10, then the shotgun from 3 to 6, then grenades to 5, while the locked
        // barrel stays at 0.
        std::vector<int> afterPickups;       ///< uzi, shotgun, barrel, granade after each pickup, in turn.
    };
    const Case cases[] = {
        {"empty first, then part-filled, then grenades", 2, 0, 3, 0, 0, {10, 3, 0, 0, 10, 6, 0, 0, 10, 6, 0, 5}},
        {"an empty kind beats an earlier part-filled one", 3, 5, 6, 0, 1, {5, 6, 4, 1, 10, 6, 4, 1}},
        {"only rapid fire unlocked", 1, 9, 0, 0, 1, {10, 0, 0, 1, 10, 0, 0, 5}},
        {"nothing unlocked: grenades only", 0, 0, 0, 0, 0, {0, 0, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one gun, so the unlock level and the four counts are set afresh for
        // each.
        gun->UnlockedWeapons = c.unlocked;
        setAmmo(c.uzi, c.shotgun, c.barrel, c.granade);
        for (std::size_t i = 0; i < c.afterPickups.size(); i += 4) {
            events().clear();
            gun->IncreaseAmmo();
            EXPECT_EQ(count("AmmoCountUpdate"), 1u);
            EXPECT_EQ(gun->Ammo_Uzi, c.afterPickups[i]);
            EXPECT_EQ(gun->Ammo_Shotgun, c.afterPickups[i + 1]);
            EXPECT_EQ(gun->Ammo_Barrel, c.afterPickups[i + 2]);
            EXPECT_EQ(gun->Ammo_Granade, c.afterPickups[i + 3]);
        }
    }
}

TEST_F(Upgrades, AmmoFullCountsLockedKinds) {
    gun->Ammo_Granade = 5;
    gun->Ammo_Rocket = 2;
    gun->Ammo_Mine = 3;
    gun->Ammo_Barrel = 4;
    gun->Ammo_Barrier = 5;
    gun->Ammo_Uzi = 10;
    gun->Ammo_Shotgun = 6;
    EXPECT_TRUE(gun->CheckAmmoFull());
    gun->Ammo_Rocket = 0;   // still locked, yet it has a maximum
    EXPECT_FALSE(gun->CheckAmmoFull());
    gun->Max_Ammo_Rocket = 0;
    EXPECT_TRUE(gun->CheckAmmoFull()) << "a kind the level gives nothing is full at 0";
}
