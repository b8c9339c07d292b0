/*
 * Maps weapon kinds to their texts and back through one table indexed by the enum's value, so both
 * directions share the same rows.
 */
#include "autopilot/Weapon.h"

namespace autopilot {

namespace {

struct Names {
    std::string_view gun;      ///< As the gun's `weaponType` has it.
    std::string_view button;   ///< The HUD button's object name.
};

// Row order must match the enum: Barrier is 4, so it reads the fifth row and gets the button
// "Shield".
constexpr Names kNames[] = {
    {"Pistol", "Pistol"}, {"Uzi", "Uzi"},   {"ShotGun", "ShotGun"},        {"Barrel", "Barrel"},
    {"Barrier", "Shield"}, {"Mine", "Mine"}, {"Rocket", "RocketLauncher"}, {"Granade", ""},
};
// Stops the build on a missing or extra row, but not on two swapped ones.
static_assert(sizeof kNames / sizeof kNames[0] == static_cast<int>(Weapon::Other));

}  // namespace

std::string_view weaponName(Weapon w) {
    return w < Weapon::Other ? kNames[static_cast<int>(w)].gun : std::string_view();
}

Weapon weaponNamed(std::string_view name) {
    for (int i = 0; i < static_cast<int>(Weapon::Other); ++i) {
        // The match is exact, case included: "Shotgun" falls through to `Other`.
        if (kNames[i].gun == name) return static_cast<Weapon>(i);
    }
    return Weapon::Other;
}

std::string_view weaponButtonName(Weapon w) {
    return w < Weapon::Other ? kNames[static_cast<int>(w)].button : std::string_view();
}

bool firesRays(Weapon w) { return w == Weapon::Pistol || w == Weapon::Uzi || w == Weapon::ShotGun; }

}  // namespace autopilot
