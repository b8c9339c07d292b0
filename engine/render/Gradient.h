#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/data/Asset.h"

namespace engine {

// A colour gradient over t in [0, 1]: colour keys at increasing times, linear between two keys and
// constant beyond the first and the last. An asset, so a gun that hands its ray gradient to a line
// renderer and to particle systems shares one definition with them.
class Gradient : public Asset {
    HORDE_TYPE(Gradient)
public:
    std::vector<glm::vec4> colors;   ///< Key colours, RGBA [0..1 each]. Level data.
    /// Key times [0..1, increasing], one per colour; when the counts differ the keys are evenly spaced.
    std::vector<float> times;

    /// The colour at `t` [0..1, clamped]; opaque white without keys.
    glm::vec4 evaluate(float t) const;

    /// A gradient from `a` at 0 to `b` at 1.
    static std::unique_ptr<Gradient> twoColor(glm::vec4 a, glm::vec4 b, std::string name = {});

    static void describe(Schema<Gradient>& s);
};

}  // namespace engine
