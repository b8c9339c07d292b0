#pragma once
#include "engine/core/Behaviour.h"

namespace engine {
class ParticleSystem;
}

// A placed barrier from the barrier pool. It turns solid and starts to block the zombies' way one second
// after placement, takes damage from shots, blasts and zombie strikes, and collapses when its health falls
// below 0: its collider goes off at once, while its navigation obstacle blocks the way for one more second,
// until `reset` returns it to the pool with full health. It makes no explosion.
class Barrier : public engine::Behaviour {
    HORDE_TYPE(Barrier)
public:
    /// Object whose particle effect plays on placement, damage and collapse. Level data.
    engine::Ref<engine::GameObject> buildParticle;
    float Health = 10.0f;                         ///< Hit points; collapses below 0 [hit points].

    /// Makes the barrier block: navigation obstacle first, then the box collider.
    void enablecollider();
    /// Takes `damage` [hit points] off `Health`; below 0 the barrier collapses.
    void IsInactive(int damage);
    /// Returns the barrier to its pool with full health; scheduled 1 second after its collapse.
    void reset();

    static void describe(engine::Schema<Barrier>& s);

protected:
    void onStart() override;
    void onEnable() override;

private:
    /// The particle effect of `buildParticle`; null, with a log line, when the level data lacks it.
    engine::ParticleSystem* effect() const;
};
