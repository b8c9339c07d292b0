/*
 * Simulates particles in a fixed pool whose first `alive_` entries are the live ones, so emitting
 * appends at that mark and dying moves the last live entry into the gap. Enabling the component
 * registers it with the render system, which then calls `simulate` each frame. A step ages and
 * moves the existing particles first, then emits new ones and advances the cycle clock. Emission
 * and playing are separate states, because particles can outlive the cycle that released them.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
constexpr float kGravity = 9.81f;
// Loops caught up in one long step start at most this many cycles; more would only refill a full pool.
constexpr int kMaxCyclesPerStep = 8;

// Uses the render system's effects generator when there is one; otherwise a fixed-seed fallback
// shared by all particle systems.
Random& effectsRandom() {
    if (RenderSystem* rs = RenderSystem::find()) return rs->effectsRandom();
    static Random fallback(7);
    return fallback;
}
}  // namespace

// Runs before each emission and step, so a changed `maxParticles` takes effect at the next one.
// Shrinking drops live particles from the end of the pool.
void ParticleSystem::ensurePool() {
    const auto cap = static_cast<std::size_t>(std::clamp(maxParticles, 1, kMaxPool));
    if (pool_.size() == cap) return;
    pool_.resize(cap);
    alive_ = std::min(alive_, cap);
}

glm::vec4 ParticleSystem::currentStartColor() const {
    if (startColorGradient == nullptr) return startColor;
    const float progress = duration > 0.0f ? time_ / duration : 0.0f;
    return startColorGradient->evaluate(progress);
}

// The clock is reset before the burst, so a gradient colours the burst from progress 0.
void ParticleSystem::startCycle() {
    time_ = 0.0f;
    emitDebt_ = 0.0f;
    emit(burstCount);
}

void ParticleSystem::play() {
    // Still true while the last particles of a finished cycle live on, so `play` does nothing
    // until they have died.
    if (playing_) return;
    ensurePool();
    playing_ = true;
    emitting_ = true;
    startCycle();
}

// Leaves the live particles alone; `simulate` keeps ageing them whatever these flags say.
void ParticleSystem::stop() {
    playing_ = false;
    emitting_ = false;
}

void ParticleSystem::clear() { alive_ = 0; }

void ParticleSystem::emit(int count) {
    if (count <= 0) return;
    ensurePool();
    const glm::vec3 origin = transform().position();
    const glm::vec3 forward = transform().forward();
    const glm::vec3 right = transform().right();
    const glm::vec3 up = transform().up();
    const glm::vec4 color = currentStartColor();
    const float maxAngle = glm::radians(std::clamp(coneAngle, 0.0f, 180.0f));
    Random& rng = effectsRandom();
    // Stops quietly when the pool is full; the particles that did not fit are not emitted later.
    for (int i = 0; i < count && alive_ < pool_.size(); ++i) {
        // Uniform over the cone's cap: cos(angle) uniform in [cos(max), 1].
        const float cosA = 1.0f - rng.value() * (1.0f - std::cos(maxAngle));
        // The max guards the square root against a slightly negative value from rounding.
        const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
        const float around = rng.value() * 2.0f * glm::pi<float>();
        const glm::vec3 dir = forward * cosA + (right * std::cos(around) + up * std::sin(around)) * sinA;
        Particle& p = pool_[alive_++];
        p.position = origin;
        p.velocity = dir * startSpeed;
        p.color = color;
        p.size = std::max(startSize, 0.0f);
        p.age = 0.0f;
        p.lifetime = startLifetime > 0.0f ? startLifetime : 1e-3f;
    }
}

void ParticleSystem::simulate(float dt) {
    // Written as a negation so that NaN is rejected along with zero and negative steps.
    if (!(dt > 0.0f)) return;
    ensurePool();
    const float fall = gravityModifier * kGravity * dt;
    for (std::size_t i = 0; i < alive_;) {
        Particle& p = pool_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // `i` stays put so the moved particle is aged in this same step. It came from the part
            // not yet visited, so it is aged only once.
            p = pool_[--alive_];   // the last live one takes the slot; order does not matter
            continue;
        }
        p.velocity.y -= fall;
        p.position += p.velocity * dt;
        ++i;
    }

    if (emitting_) {
        const float cycle = duration > 0.0f ? duration : 1e-3f;
        // A cycle that does not loop emits only up to its end.
        const float window = loop ? dt : std::min(dt, std::max(0.0f, cycle - time_));
        // Carries fractions between steps: at 10 a second and steps of 0.016 s, each adds 0.16, so
        // the seventh reaches 1.12, emits one and keeps 0.12.
        emitDebt_ += std::max(emissionRate, 0.0f) * window;
        const float whole = std::floor(emitDebt_);
        emitDebt_ -= whole;
        time_ += dt;
        // Capped while still a float, since converting a value beyond int's range is undefined.
        emit(static_cast<int>(std::min(whole, static_cast<float>(kMaxPool))));
        if (time_ >= cycle) {
            if (loop) {
                for (int n = 0; time_ >= cycle && n < kMaxCyclesPerStep; ++n) {
                    time_ -= cycle;
                    emit(burstCount);
                }
                // Drops whole cycles left over after the cap: a time of 20.5 with a 1 s cycle is
                // 12.5 after eight passes and 0.5 here.
                time_ = std::fmod(time_, cycle);
            } else {
                time_ = cycle;
                emitting_ = false;
            }
        }
    }
    // A cycle that does not loop ends here, once its last particle is gone.
    if (playing_ && !emitting_ && alive_ == 0) playing_ = false;
}

void ParticleSystem::onEnable() {
    RenderSystem::get().particleSystems_.push_back(this);
    if (playOnAwake) play();
}

void ParticleSystem::onDisable() {
    stop();
    clear();
    // Uses `find` rather than `get`, so that disabling never creates a render system.
    if (RenderSystem* rs = RenderSystem::find()) std::erase(rs->particleSystems_, this);
}

void ParticleSystem::describe(Schema<ParticleSystem>& s) {
    s.inherit<Component>();
    s.field("playOnAwake", &ParticleSystem::playOnAwake).field("loop", &ParticleSystem::loop)
     .field("duration", &ParticleSystem::duration).field("emissionRate", &ParticleSystem::emissionRate)
     .field("burstCount", &ParticleSystem::burstCount).field("startLifetime", &ParticleSystem::startLifetime)
     .field("startSpeed", &ParticleSystem::startSpeed).field("startSize", &ParticleSystem::startSize)
     .field("startColor", &ParticleSystem::startColor)
     .field("startColorGradient", &ParticleSystem::startColorGradient)
     .field("gravityModifier", &ParticleSystem::gravityModifier).field("coneAngle", &ParticleSystem::coneAngle)
     .field("maxParticles", &ParticleSystem::maxParticles).field("material", &ParticleSystem::material);
    s.op("play", &ParticleSystem::play).op("stop", &ParticleSystem::stop).op("clear", &ParticleSystem::clear);
}

}  // namespace engine
