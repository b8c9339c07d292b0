/*
 * Sums the path's legs from index 1, so empty and single-corner paths give 0.
 */
#include "engine/nav/NavMeshPath.h"

#include <glm/geometric.hpp>

namespace engine {

float NavMeshPath::length() const {
    float sum = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i) sum += glm::distance(corners[i - 1], corners[i]);
    return sum;
}

}  // namespace engine
