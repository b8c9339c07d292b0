#pragma once
// Chooses where the character runs: keep away from the zombies (nearer ones weigh more) and from the
// blasts to come, clear of walls and cover, in the open ring of the arena, and over the pickups while no
// zombie is close. Each of a circle of candidate directions is scored at a point a little ahead along
// it; the lowest score wins. The character runs 6 units a second and turns at once, so it can afford to
// look well ahead.
#include <random>

#include <glm/vec3.hpp>

#include "autopilot/ArenaView.h"

namespace autopilot {

/// The numbers of the running policy. A score is a cost: lower is better.
struct SteeringTuning {
    int headings = 24;                 ///< Candidate directions, evenly round the circle [>= 1].
    float lookAhead = 2.0f;            ///< How far ahead a candidate is judged [world units, > 0].
    float wallReach = 6.0f;            ///< Walls and cover farther than this do not matter [world units].
    float placedRadius = 0.9f;         ///< A placed barrier or barrel seen from above [world units].
    float blocked = 0.4f;              ///< Less free way than this is a wall in the face [world units].
    float blockedCost = 50.0f;         ///< The cost of running into a wall in the face.
    float nearWall = 2.5f;             ///< Free way shorter than this costs `nearWallCost` a unit [world units].
    float nearWallCost = 0.4f;         ///< [per world unit short of `nearWall`]
    float laneWeight = 0.3f;           ///< The cost of each unit of way closed, up to `wallReach` [per world unit].
    float zombieSoftening = 0.25f;     ///< Added to a zombie's squared distance: 1 / (d² + this) [world units²].
    float dangerWeight = 20.0f;        ///< A blast to come at its centre; falls off squared to its edge.
    float lureQuiet = 4.0f;            ///< Pickups pull only while no zombie is this near the judged point [world units].
    float lureReach = 25.0f;           ///< Pickups farther than this do not pull [world units].
    float lureFalloff = 0.02f;         ///< A pull is divided by 1 + this × distance² [per world unit²].
    float lureWeight = 0.5f;           ///< A pickup's value straight ahead takes this much off the cost.
    float openRadius = 17.0f;          ///< Beyond this distance from the centre the arena closes in [world units].
    float ringWeight = 0.01f;          ///< Cost per squared unit beyond `openRadius` [per world unit²].
    float turnCost = 0.05f;            ///< Cost of a full reversal (1 - cos of the turn) × this.
    float jitter = 0.004f;             ///< Largest random cost added: equal courses break by the seed.
};

class Steering {
public:
    explicit Steering(const SteeringTuning& tuning = {}) : tuning_(tuning) {}

    /// The way free of walls and placed things from `from` along the unit direction `d`, up to `reach`
    /// [world units].
    float freeDistance(const ArenaView& view, glm::vec3 from, glm::vec3 d, float reach) const;
    /// The direction to run from the character's spot in `view` [unit, y = 0], given the one it runs
    /// in now; draws one number from `random` per candidate.
    glm::vec3 chooseHeading(const ArenaView& view, glm::vec3 heading, std::mt19937& random) const;

    const SteeringTuning& tuning() const { return tuning_; }

private:
    SteeringTuning tuning_;
};

}  // namespace autopilot
