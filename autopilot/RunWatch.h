#pragma once
// Watches what each frame changed and writes it into the run's report: the wave, kills, score and best
// combo, the character's damage, the HUD's upgrade messages, the pickups the character collected and the
// kinds that went off, in the order of their first shot. It reads the scene only.
#include <string>
#include <vector>

#include "autopilot/EnumArray.h"
#include "autopilot/Weapon.h"

class PickUp;

namespace autopilot {

class LevelBinding;
struct RunReport;

enum class PickupKind { Ammo, Health, Credit, Other };

/// A pickup being watched: when it became active and whether it still is.
struct WatchedPickup {
    PickUp* pickup = nullptr;
    PickupKind kind = PickupKind::Other;   ///< Its `pickupType`, read when first seen.
    bool active = false;
    double since = 0.0;                    ///< Game time it became active [s].
};

class RunWatch {
public:
    /// Takes the figures of a freshly bound level as they are, so that only later changes count.
    void bind(const LevelBinding& level, RunReport& record);
    /// Forgets the level's pickups.
    void clear() { pickups_.clear(); }
    /// After a frame at game time `now` [s]; `dead` is whether the character has died.
    void observe(const LevelBinding& level, double now, bool dead, RunReport& record);

    /// The pickups seen so far, in the order first seen.
    const std::vector<WatchedPickup>& pickups() const { return pickups_; }

    int killsBefore = 0;   ///< The stored kill count before the run; kills are counted above it.

private:
    /// What a frame gave the character: a pickup's effect shows in one of these.
    struct Gains {
        bool credit = false;
        bool health = false;
        bool ammo = false;
    };
    void recordUpgrade(const LevelBinding& level, RunReport& record);
    void watchPickups(const LevelBinding& level, double now, const Gains& gains, RunReport& record);
    void watchShots(const LevelBinding& level, RunReport& record);

    std::vector<WatchedPickup> pickups_;
    std::string lastUpgrade_;
    /// Strings with room for an upgrade message, taken by the messages of this life as they come.
    std::vector<std::string> spareUpgrades_;
    EnumArray<Weapon, int> prevRounds_;
    float prevTimer_ = 0.0f;
    int prevCredits_ = 0;
};

}  // namespace autopilot
