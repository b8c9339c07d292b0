#pragma once
#include <cstddef>
#include <span>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/render/Gradient.h"
#include "engine/render/Material.h"

namespace engine {

// A particle effect (blood, muzzle flash, dust), simulated on the CPU by the render system each frame on
// game time, so it freezes while the time scale is 0, and drawn by the backend as camera-facing quads.
// Particles live in world space in a pool of `maxParticles` made once: emitting and dying never touch
// the heap. A cycle lasts `duration`; it emits `burstCount` at its start and `emissionRate` a second
// through it, and starts again when `loop` is set. Particles leave from the object's position in a cone
// around its forward.
//
// `play` starts a cycle (nothing when already playing); `stop` ends emission at once and lets the live
// particles run out; `clear` removes them. Deactivating the object stops and clears; activating it
// plays again when `playOnAwake` is set.
class ParticleSystem : public Component {
    HORDE_TYPE(ParticleSystem)
public:
    struct Particle {
        glm::vec3 position{0.0f};   ///< [world units]
        glm::vec3 velocity{0.0f};   ///< [world units / s]
        glm::vec4 color{1.0f};      ///< RGBA [0..1]
        float size = 1.0f;          ///< [world units]
        float age = 0.0f;           ///< [s]
        float lifetime = 1.0f;      ///< [s, > 0]
    };
    static constexpr int kMaxPool = 10000;   ///< Upper limit of `maxParticles`.

    bool playOnAwake = true;               ///< Plays on each activation. Level data.
    bool loop = true;                      ///< Starts a new cycle when one ends. Level data.
    float duration = 5.0f;                 ///< Length of a cycle [s of game time, > 0]. Level data.
    float emissionRate = 10.0f;            ///< [particles / s, >= 0]. Level data.
    int burstCount = 0;                    ///< Emitted at the start of each cycle [>= 0]. Level data.
    float startLifetime = 5.0f;            ///< [s, > 0]. Level data.
    float startSpeed = 5.0f;               ///< [world units / s]. Level data.
    float startSize = 1.0f;                ///< [world units, >= 0]. Level data.
    glm::vec4 startColor{1.0f};            ///< RGBA [0..1]; used while no gradient is set. Level data.
    /// Borrowed; when set, a particle's colour is the gradient at the cycle's progress when it left.
    Gradient* startColorGradient = nullptr;
    float gravityModifier = 0.0f;          ///< Downward pull [multiples of 9.81 world units / s^2].
    float coneAngle = 25.0f;               ///< Half-angle of the emission cone [degrees, 0..180].
    int maxParticles = 100;                ///< Pool size [1..kMaxPool]. Level data.
    Material* material = nullptr;          ///< Look of the particles; borrowed. Level data.

    void play();
    void stop();
    void clear();
    /// From `play` until `stop`, or until a cycle that does not loop has ended and its last particle died.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }

    /// A flat start colour (drops the gradient).
    void setStartColor(glm::vec4 c) { startColor = c; startColorGradient = nullptr; }
    /// A start colour taken from `g` along each cycle (null: back to the flat colour).
    void setStartColor(Gradient* g) { startColorGradient = g; }
    /// The colour a particle leaving now gets.
    glm::vec4 currentStartColor() const;

    /// Live particles, in no particular order.
    std::span<const Particle> particles() const { return {pool_.data(), alive_}; }
    std::size_t particleCount() const { return alive_; }
    /// Time into the current cycle [s].
    float time() const { return time_; }

    /// Emits `count` particles now (as many as the pool has room for).
    void emit(int count);
    /// Advances by `dt` seconds of game time: ages and moves the particles, then emits (the render
    /// system calls it each frame).
    void simulate(float dt);

    static void describe(Schema<ParticleSystem>& s);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class RenderSystem;   // makes the pool at scene load
    void ensurePool();
    void startCycle();

    std::vector<Particle> pool_;   ///< The first alive_ entries are live.
    std::size_t alive_ = 0;
    float time_ = 0.0f;
    float emitDebt_ = 0.0f;        ///< Fraction of a particle owed by the emission rate.
    bool playing_ = false;
    bool emitting_ = false;
};

}  // namespace engine
