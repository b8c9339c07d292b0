/*
 * Finds a gradient's colour by walking the keys in order and blending the pair around t; also
 * builds two-key gradients in code.
 */
#include "engine/render/Gradient.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

namespace engine {

glm::vec4 Gradient::evaluate(float t) const {
    const std::size_t n = colors.size();
    if (n == 0) return glm::vec4(1.0f);
    if (n == 1) return colors[0];
    // NaN would pass through std::clamp and end up in the blended colour, so it reads as 0.
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    const bool keyed = times.size() == n;
    // At least two keys remain here, so n - 1 is not zero; three colours without times sit at 0,
    // 0.5 and 1.
    auto timeOf = [&](std::size_t i) { return keyed ? times[i] : static_cast<float>(i) / static_cast<float>(n - 1); };
    if (t <= timeOf(0)) return colors[0];
    for (std::size_t i = 1; i < n; ++i) {
        const float t1 = timeOf(i);
        if (t > t1) continue;
        const float t0 = timeOf(i - 1);
        // Keys at 0.2 and 0.6 with t = 0.3 give u = 0.1 / 0.4 = 0.25.
        const float span = t1 - t0;
        // Two keys at one time make a hard edge: the earlier holds up to it, the later after it.
        const float u = span > 0.0f ? (t - t0) / span : 1.0f;
        return glm::mix(colors[i - 1], colors[i], u);
    }
    return colors[n - 1];
}

std::unique_ptr<Gradient> Gradient::twoColor(glm::vec4 a, glm::vec4 b, std::string name) {
    auto g = std::make_unique<Gradient>();
    g->setName(std::move(name));
    g->colors = {a, b};
    g->times = {0.0f, 1.0f};
    return g;
}

void Gradient::describe(Schema<Gradient>& s) {
    s.inherit<Asset>();
    s.field("colors", &Gradient::colors).field("times", &Gradient::times);
}

}  // namespace engine
