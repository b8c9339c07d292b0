#pragma once
#include <cstdint>
#include <random>

#include <glm/vec3.hpp>

namespace engine {

// The engine's one random generator. Seeded explicitly for reproducible runs; every draw in the game
// goes through it, so the same seed and the same inputs give the same run.
class Random {
public:
    explicit Random(std::uint32_t seed = 1) { setSeed(seed); }

    void setSeed(std::uint32_t seed) { gen_.seed(seed); seed_ = seed; }
    std::uint32_t seed() const { return seed_; }

    /// An integer in [min, maxExclusive); `min` when the range is empty.
    int range(int min, int maxExclusive);
    /// A float in [min, max] (either order).
    float range(float min, float max);
    /// A float in [0, 1].
    float value();
    /// A point inside the unit sphere (length <= 1), uniform over its volume.
    glm::vec3 insideUnitSphere();

    /// The generator of the current engine.
    static Random& get();

private:
    std::mt19937 gen_;
    std::uint32_t seed_ = 1;
};

}  // namespace engine
