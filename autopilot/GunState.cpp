/*
 * Copies the bound gun's fields and the HUD's button states into a plain value, so that one
 * frame's decisions rest on one reading. The level must be bound, since its gun is used without a
 * null check. Rounds are read first because usable depends on them.
 */
#include "autopilot/GunState.h"

#include "autopilot/LevelBinding.h"
#include "level/weapons/gunScript.h"

namespace autopilot {

namespace {

constexpr float kGrenadeInterval = 1.0f;   // the gun's own wait between grenades [s]

}  // namespace

EnumArray<Weapon, int> GunState::roundsOf(const gunScript& g) {
    EnumArray<Weapon, int> r(0);
    r[Weapon::Uzi] = g.Ammo_Uzi;
    r[Weapon::ShotGun] = g.Ammo_Shotgun;
    r[Weapon::Barrel] = g.Ammo_Barrel;
    r[Weapon::Barrier] = g.Ammo_Barrier;
    r[Weapon::Mine] = g.Ammo_Mine;
    r[Weapon::Rocket] = g.Ammo_Rocket;
    r[Weapon::Granade] = g.Ammo_Granade;
    return r;
}

GunState GunState::read(const LevelBinding& level) {
    const gunScript& g = *level.gun;
    GunState s;
    s.current = weaponNamed(g.weaponType);
    s.rounds = roundsOf(g);
    s.timer = level.gunTimer();
    s.aimRange = g.range;
    s.rayRange = EnumArray<Weapon, float>(0.0f);
    s.rayRange[Weapon::Pistol] = g.Pistol_Range;
    s.rayRange[Weapon::Uzi] = g.Uzi_Range;
    s.rayRange[Weapon::ShotGun] = g.Shotgun_Range;
    s.blastRange = EnumArray<Weapon, float>(0.0f);
    s.blastRange[Weapon::Barrel] = g.Barrel_Range;
    s.blastRange[Weapon::Mine] = g.Mine_Range;
    s.blastRange[Weapon::Rocket] = g.Rocket_Range;
    s.blastRange[Weapon::Granade] = g.Granade_Range;
    // usable and ready are independent: with grenades in stock, their button enabled and the timer
    // at 0.5 s, the grenade is usable but not ready, as 0.5 is below kGrenadeInterval.
    for (int k = 0; k < static_cast<int>(Weapon::Count); ++k) {
        const Weapon w = static_cast<Weapon>(k);
        const int place = level.cycle[w];
        s.usable[w] = w == Weapon::Pistol ||
                      (place != LevelBinding::kNoButton && level.buttonEnabled(place) && s.rounds[w] > 0);
        // Kinds with no wait, such as the Uzi, keep this value; the lines after the loop overwrite
        // it for the four that have one.
        s.ready[w] = true;
    }
    s.ready[Weapon::Pistol] = s.timer >= g.Pistol_Fire_Rate;
    s.ready[Weapon::ShotGun] = s.timer >= g.Shotgun_Fire_Rate;
    s.ready[Weapon::Rocket] = s.timer >= g.Rocket_Fire_Rate;
    s.ready[Weapon::Granade] = s.timer >= kGrenadeInterval;
    return s;
}

}  // namespace autopilot
