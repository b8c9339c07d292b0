// The fire control's choices that need no scene: the ray kind for a target and whether a line of fire
// passes too near a barrel, on made-up situations.
#include <initializer_list>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "autopilot/ArenaView.h"
#include "autopilot/FireControl.h"
#include "autopilot/GunState.h"
#include "autopilot/Weapon.h"

using autopilot::ArenaView;
using autopilot::FireControl;
using autopilot::GunState;
using autopilot::Weapon;

namespace {

// Checks three decisions of the fire control that can be called without an object or a scene:
// which ray weapon to use, whether a shot is safe near barrels, and how long a burst lasts. Each
// gets a situation built by hand and only its return value is checked. Gun states made here have
// the pistol usable whatever else is listed, so the weapon choice has something to fall back on. A
// weapon in hand but left out of the list stands for one that has run out.
GunState holding(Weapon current, std::initializer_list<Weapon> usable) {
    GunState g;
    g.current = current;
    g.usable = autopilot::EnumArray<Weapon, bool>(false);
    g.usable[Weapon::Pistol] = true;
    for (Weapon w : usable) g.usable[w] = true;
    return g;
}

}  // namespace

TEST(FireControl, ThePrimaryKindIsTheBestRayWeaponWithRounds) {
    struct Case {
        const char* name;
        GunState gun;
        double sinceSwitch;   ///< [s]
        Weapon expected;
    };
    // The shotgun yields to the Uzi unless it was chosen a moment ago: one second after the switch
    // it is kept, three seconds after it is not. Being recent is not enough, since the weapon in
    // hand must also be usable and a ray weapon.
    const std::vector<Case> cases = {
        {"nothing but the pistol", holding(Weapon::Pistol, {}), 10.0, Weapon::Pistol},
        {"rapid fire unlocked", holding(Weapon::Pistol, {Weapon::Uzi}), 10.0, Weapon::Uzi},
        {"scatter shot only", holding(Weapon::Pistol, {Weapon::ShotGun}), 10.0, Weapon::ShotGun},
        {"rapid fire before scatter shot", holding(Weapon::Pistol, {Weapon::Uzi, Weapon::ShotGun}), 10.0, Weapon::Uzi},
        {"scatter shot just chosen is kept", holding(Weapon::ShotGun, {Weapon::Uzi, Weapon::ShotGun}), 1.0,
         Weapon::ShotGun},
        {"scatter shot chosen long ago gives way", holding(Weapon::ShotGun, {Weapon::Uzi, Weapon::ShotGun}), 3.0,
         Weapon::Uzi},
        {"rapid fire out of rounds is not kept", holding(Weapon::Uzi, {Weapon::ShotGun}), 1.0, Weapon::ShotGun},
        {"a placing kind in hand is not kept", holding(Weapon::Barrel, {Weapon::Uzi, Weapon::Barrel}), 1.0, Weapon::Uzi},
    };
    for (const Case& c : cases) {
        // The clock stands at 50 s and the last argument is the time of the last switch, so a
        // sinceSwitch of 1 becomes 49.
        const Weapon chosen = FireControl::primaryKind(c.gun, nullptr, 50.0, 50.0 - c.sinceSwitch);
        EXPECT_EQ(chosen, c.expected) << c.name << ": chose " << autopilot::weaponName(chosen);
    }
}

TEST(FireControl, ALineOfFireNearABarrelWithinItsReachIsNotSafe) {
    struct Case {
        const char* name;
        glm::vec3 barrel;   ///< [world, y = 0]; the character at the origin fires north.
        bool safe;
    };
    // Both angle and distance count. Ten degrees off at 6 units is unsafe, 45 degrees off at about
    // 8.5 units is not, and straight ahead at 11 units is out of reach. A barrel at the origin has
    // no direction to compare with the aim, yet must count as unsafe.
    const std::vector<Case> cases = {
        {"no barrel", glm::vec3(1e6f), true},
        {"a barrel in the line of fire", {0.0f, 0.0f, 6.0f}, false},
        {"a barrel ten degrees off the line", {6.0f * 0.1736482f, 0.0f, 6.0f * 0.9848078f}, false},
        {"a barrel well off the line", {6.0f, 0.0f, 6.0f}, true},
        {"a barrel in the line beyond its reach", {0.0f, 0.0f, 11.0f}, true},
        {"a barrel under the character", {0.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        ArenaView v;
        // The huge x coordinate only marks the case without a barrel; it is never put into the
        // view.
        if (c.barrel.x < 1e5f) v.barrels.push_back({nullptr, c.barrel, glm::vec3(0.0f, 0.0f, 1.0f), 7.0f, true});
        EXPECT_EQ(FireControl::safeToFire(v, glm::vec3(0.0f, 0.0f, 1.0f)), c.safe) << c.name;
    }
}

TEST(FireControl, ABurstIsHeldLongerForAFartherTargetWithinItsLimits) {
    EXPECT_EQ(FireControl::burstFrames(0.0f), 3);
    EXPECT_EQ(FireControl::burstFrames(200.0f), 30);
    int last = 0;
    // Steps of half a unit may leave the frame count unchanged but never lower it. The check after
    // the loop asks for a real increase, which a constant result would fail.
    for (float d = 3.0f; d < 12.0f; d += 0.5f) {
        const int frames = FireControl::burstFrames(d);
        EXPECT_GE(frames, last) << d;
        last = frames;
    }
    EXPECT_GT(FireControl::burstFrames(6.0f), FireControl::burstFrames(4.5f));
}
