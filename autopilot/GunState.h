#pragma once
// The gun as the autopilot reads it once a frame: the kind in hand, the rounds, which kinds the HUD lets
// it choose, which could go off now, and the ranges that matter to its choices.
#include "autopilot/EnumArray.h"
#include "autopilot/Weapon.h"

class gunScript;

namespace autopilot {

class LevelBinding;

struct GunState {
    Weapon current = Weapon::Pistol;             ///< The kind in hand.
    EnumArray<Weapon, int> rounds;               ///< Rounds of each counted kind; 0 for the pistol.
    /// The kind can be chosen: its HUD button is enabled and it has rounds (the pistol always).
    EnumArray<Weapon, bool> usable;
    /// The gun's own wait since its last shot is over for the kind (kinds without a wait: always).
    EnumArray<Weapon, bool> ready;
    float timer = 0.0f;          ///< The gun's time since its last shot [s of game time].
    float aimRange = 0.0f;       ///< Ray length of the last ray weapon loaded [world units]; the fan uses half.
    EnumArray<Weapon, float> rayRange;    ///< Each ray kind's own ray length [world units]; 0 for the others.
    EnumArray<Weapon, float> blastRange;  ///< Blast radius each explosive kind is given [world units]; 0 else.

    /// Reads the bound gun and HUD.
    static GunState read(const LevelBinding& level);
    /// The gun's rounds of each counted kind.
    static EnumArray<Weapon, int> roundsOf(const gunScript& gun);
};

}  // namespace autopilot
