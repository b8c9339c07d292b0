#pragma once
// Chooses when to use the explosive kinds, and where to aim them: a grenade thrown at a group that is
// coming, a rocket fired at a group beyond its blast, a barrier set down before a crowd at hand, and
// barrels and mines left in the crowd's way (a barrel for a shot from afar once zombies stand round it,
// a mine for the first zombie that walks on it). Blasts grown too wide to keep clear of are left alone.
// Each tactic has a clock of its own, so that one use is not followed at once by another of the kind.
#include <optional>

#include <glm/vec3.hpp>

#include "autopilot/ArenaView.h"
#include "autopilot/EnumArray.h"
#include "autopilot/GunState.h"
#include "autopilot/Weapon.h"

namespace autopilot {

/// The zombies a tactic aims at: the largest group of them within `radius` of one of them, that one
/// standing between `from` and `to` from the character.
struct GroupBand {
    float from;     ///< [world units]
    float to;       ///< [world units]
    float radius;   ///< [world units]
    int least;      ///< The group is worth the use from this many zombies on [>= 1].
};

/// Every number of the tactics, in one place.
struct TacticsTuning {
    /// No tactic while a zombie is nearer than this: turning to aim would let it strike [world units].
    float clearance = 2.5f;

    /// A grenade drops a few units ahead and goes off five seconds later: thrown at a group that is
    /// coming, it meets the group while the character runs clear of it.
    double grenadeWait = 6.0;            ///< Game time between two throws [s].
    float grenadeFuseReach = 40.0f;      ///< No throw while one of the pool's grenades is this near [world units].
    GroupBand grenadeGroup{5.0f, 14.0f, 4.0f, 2};

    double rocketWait = 1.0;             ///< Game time between two rockets [s].
    /// A rocket's group stands at least this far beyond the rocket's blast radius [world units].
    float rocketBeyondBlast = 4.0f;
    float rocketFarthest = 30.0f;        ///< Nor farther than this [world units].
    float rocketGroupRadius = 3.5f;      ///< [world units]
    int rocketLeast = 2;                 ///< [zombies]

    /// A barrier holds back a crowd at hand.
    double barrierWait = 5.0;            ///< Game time between two barriers [s].
    GroupBand barrierGroup{2.5f, 10.0f, 5.0f, 3};
    float barrierSpacing = 6.0f;         ///< No barrier while another stands this near [world units].

    /// Barrels and mines wait in the crowd's way, set down only while no zombie is this near [world units].
    float placeClearance = 4.0f;
    GroupBand crowd{4.0f, 20.0f, 8.0f, 2};
    /// Explosives with a wider blast are not set down [world units]: the character cannot keep clear.
    float safeBlast = 11.0f;
    /// A barrel goes off on a shot from afar: its blast may be this much wider than `safeBlast` [world units].
    float barrelBlastAllowance = 5.0f;
    double barrelWait = 6.0;             ///< Game time between two barrels [s].
    /// No barrel while another stands within its blast radius and this much more [world units].
    float barrelSpacing = 3.0f;
    double mineWait = 5.0;               ///< Game time between two mines [s].
    /// No mine while another lies within its blast radius and this much more [world units].
    float mineSpacing = 2.0f;
};

/// A tactic chosen: the kind and the direction to face for it [world, y = 0, unit].
struct TacticChoice {
    Weapon kind;
    glm::vec3 aim;
};

class Tactics {
public:
    explicit Tactics(const TacticsTuning& tuning = {}) : tuning_(tuning) {}

    /// The tactic for the situation at game time `now` [s], if any; `heading` is the running direction,
    /// the aim when a group's centre is the character's own spot.
    std::optional<TacticChoice> choose(const ArenaView& view, const GunState& gun, glm::vec3 heading, double now) const;
    /// Starts the clock of the kind's tactic at `now` [s].
    void used(Weapon kind, double now) { lastUse_[kind] = now; }

    const TacticsTuning& tuning() const { return tuning_; }

private:
    TacticsTuning tuning_;
    EnumArray<Weapon, double> lastUse_{-1e9};   ///< Game time each tactic was last used [s].
};

}  // namespace autopilot
