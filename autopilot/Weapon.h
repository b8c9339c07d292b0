#pragma once
// The gun's kinds as the autopilot knows them. The gun names its current kind by a text (`weaponType`);
// the autopilot reads that text once a frame into a `Weapon` and works with the value from then on.
#include <string_view>

namespace autopilot {

/// The gun's kinds, in the order the gun's rounds are counted (the pistol has none).
enum class Weapon {
    Pistol,
    Uzi,       ///< Rapid fire.
    ShotGun,   ///< Scatter shot.
    Barrel,
    Barrier,
    Mine,
    Rocket,
    Granade,
    Other,     ///< A kind the autopilot does not know; it is never chosen.
    Count
};

/// The kinds whose rounds the gun counts, in the order their first shots are recorded within a frame.
inline constexpr Weapon kCountedWeapons[] = {Weapon::Uzi,    Weapon::ShotGun, Weapon::Barrel, Weapon::Barrier,
                                             Weapon::Mine,   Weapon::Rocket,  Weapon::Granade};

/// The gun's name for the kind ("Pistol", "ShotGun", "Granade"...); "" for `Other`.
std::string_view weaponName(Weapon w);
/// The kind the gun calls `name`; `Other` for a name it is not.
Weapon weaponNamed(std::string_view name);
/// The name of the HUD's weapon button that selects the kind; "" for the grenade (a button of its own,
/// outside the list) and for `Other`.
std::string_view weaponButtonName(Weapon w);
/// A kind that fires rays (the aiming fan picks its target): pistol, rapid fire, scatter shot.
bool firesRays(Weapon w);

}  // namespace autopilot
