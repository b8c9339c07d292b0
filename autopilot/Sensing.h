#pragma once
// Sees the arena for one frame: the living zombies, the blasts to come (grenades on their fuse, placed
// barrels and mines, each with a margin), the placed things that block the way, the barrels that could
// be shot, and the pickups on the ground with what each is worth to the character as it is now.
#include <vector>

#include "autopilot/ArenaView.h"
#include "autopilot/RunWatch.h"

namespace autopilot {

class LevelBinding;

class Sensing {
public:
    /// Replaces everything but the walls in `view` with what the bound level shows now; `pickups` are
    /// the pickups the run has watched, in the order first seen.
    static void sense(const LevelBinding& level, const std::vector<WatchedPickup>& pickups, ArenaView& view);
};

}  // namespace autopilot
