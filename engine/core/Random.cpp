#include "engine/core/Random.h"

#include <glm/geometric.hpp>

#include "engine/core/Engine.h"

namespace engine {

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    std::uniform_int_distribution<int> d(min, maxExclusive - 1);
    return d(gen_);
}

float Random::range(float min, float max) {
    if (max < min) std::swap(min, max);
    // A closed range: draw 24 bits so both ends are reachable.
    const float t = static_cast<float>(gen_() >> 8) / static_cast<float>((1u << 24) - 1);
    return min + (max - min) * t;
}

float Random::value() { return range(0.0f, 1.0f); }

glm::vec3 Random::insideUnitSphere() {
    // Rejection sampling from the enclosing cube keeps the distribution uniform over the volume.
    for (;;) {
        glm::vec3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Random& Random::get() { return Engine::current().random(); }

}  // namespace engine
