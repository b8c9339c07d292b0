#pragma once
// The HUD's weapon buttons in their cycling order (the level data lists them so in GunButtons): each
// button's object name, the gun's weapon kind its click selects, and the ammunition it shows (none for the
// pistol). The grenade button stands apart (ButtonController.h).
#include "level/weapons/gunScript.h"

namespace level {

struct WeaponButton {
    const char* name;          ///< The button object's name.
    const char* kind;          ///< The weapon kind it selects (gunScript::weaponType).
    int gunScript::*ammo;      ///< The ammunition it shows; null: none.
};

inline constexpr WeaponButton kWeaponButtons[] = {
    {"Pistol", "Pistol", nullptr},
    {"Uzi", "Uzi", &gunScript::Ammo_Uzi},
    {"ShotGun", "ShotGun", &gunScript::Ammo_Shotgun},
    {"Barrel", "Barrel", &gunScript::Ammo_Barrel},
    {"Shield", "Barrier", &gunScript::Ammo_Barrier},
    {"Mine", "Mine", &gunScript::Ammo_Mine},
    {"RocketLauncher", "Rocket", &gunScript::Ammo_Rocket},
};

}  // namespace level
