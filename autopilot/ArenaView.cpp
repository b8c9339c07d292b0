/*
 * Finds the character's distance to the closest threat by scanning the view's threat list afresh
 * on each call.
 */
#include "autopilot/ArenaView.h"

#include <algorithm>
#include <limits>

#include <glm/geometric.hpp>

namespace autopilot {

float ArenaView::nearestThreat() const {
    float nearest = std::numeric_limits<float>::max();
    for (const Threat& z : threats) nearest = std::min(nearest, glm::length(z.at - position));
    return nearest;
}

}  // namespace autopilot
