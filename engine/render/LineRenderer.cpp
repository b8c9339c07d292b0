/*
 * Keeps a line's points and works out their world positions and the colour along the line. Writes
 * with a bad count or index are logged, while reads fall back to the origin without a log, so a
 * read can run often without flooding it.
 */
#include "engine/render/LineRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/common.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

void LineRenderer::setPositionCount(int n) {
    if (n < 0 || n > kMaxPositions) {
        const int clamped = std::clamp(n, 0, kMaxPositions);
        Log::get().warning("LineRenderer on " + gameObject().path() + ": position count " + std::to_string(n) +
                           " outside [0, " + std::to_string(kMaxPositions) + "], using " + std::to_string(clamped));
        n = clamped;
    }
    // The clamp above matters here: a negative n cast to size_t would ask for an enormous list.
    positions.resize(static_cast<std::size_t>(n), glm::vec3(0.0f));
}

bool LineRenderer::setPosition(int i, glm::vec3 p) {
    if (i < 0 || i >= positionCount()) {
        Log::get().error("LineRenderer on " + gameObject().path() + ": position " + std::to_string(i) +
                         " set with only " + std::to_string(positionCount()) + " positions");
        return false;
    }
    positions[static_cast<std::size_t>(i)] = p;
    return true;
}

glm::vec3 LineRenderer::getPosition(int i) const {
    if (i < 0 || i >= positionCount()) return glm::vec3(0.0f);
    return positions[static_cast<std::size_t>(i)];
}

glm::vec3 LineRenderer::worldPosition(int i) const {
    const glm::vec3 p = getPosition(i);
    // A bad index in object space gives the transformed local origin, not the world's.
    return useWorldSpace ? p : transform().transformPoint(p);
}

glm::vec4 LineRenderer::colorAt(float t) const {
    // The gradient clamps t and handles NaN itself, so t goes in unchanged.
    if (colorGradient != nullptr) return colorGradient->evaluate(t);
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    // From black to white, t = 0.25 gives a quarter grey; alpha blends the same way.
    return glm::mix(startColor, endColor, t);
}

void LineRenderer::describe(Schema<LineRenderer>& s) {
    s.inherit<Renderer>();
    s.field("positions", &LineRenderer::positions).field("startColor", &LineRenderer::startColor)
     .field("endColor", &LineRenderer::endColor).field("colorGradient", &LineRenderer::colorGradient)
     .field("width", &LineRenderer::width).field("useWorldSpace", &LineRenderer::useWorldSpace);
}

}  // namespace engine
