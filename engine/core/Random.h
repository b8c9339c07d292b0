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

    void setSeed(std::uint32_t seed) { gen_.gen.seed(seed); gen_.draws = 0; seed_ = seed; }
    std::uint32_t seed() const { return seed_; }

    /// Where the generator stands: its seed and the words drawn since, which together give its whole
    /// state (a replay restores it at a level's start).
    struct State {
        std::uint32_t seed = 1;
        std::uint64_t draws = 0;
    };
    State state() const { return {seed_, gen_.draws}; }
    void restore(State s) {
        setSeed(s.seed);
        gen_.gen.discard(s.draws);
        gen_.draws = s.draws;
    }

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
    // The generator, counting its words so that its state can be told in two numbers.
    struct Counted {
        using result_type = std::mt19937::result_type;
        static constexpr result_type min() { return std::mt19937::min(); }
        static constexpr result_type max() { return std::mt19937::max(); }
        result_type operator()() { ++draws; return gen(); }
        std::mt19937 gen;
        std::uint64_t draws = 0;
    };
    Counted gen_;
    std::uint32_t seed_ = 1;
};

}  // namespace engine
