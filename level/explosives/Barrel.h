#pragma once
#include "engine/core/Behaviour.h"

namespace engine {
class ParticleSystem;
}

// A placed explosive barrel from the barrel pool. It turns solid and starts to block the zombies' way one
// second after placement (its navigation obstacle, then its box collider), and goes out at the first damage
// of any kind, back into its pool with an explosion. A barrel that went out keeps both switched off, so
// for its first second after the next placement it can be neither shot nor caught by a blast.
class Barrel : public engine::Behaviour {
    HORDE_TYPE(Barrel)
public:
    engine::Ref<engine::GameObject> Explosion;    ///< Explosion template, copied when none is idle. Level data.
    float Range = 7.0f;                           ///< Radius of its explosion [world units, > 0]; set by the placer.
    engine::Ref<engine::GameObject> buildParticle; ///< Object whose particle effect plays on placement. Level data.

    /// Makes the barrel block: navigation obstacle first, then the box collider.
    void enablecollider();
    /// Any damage [hit points, ignored] puts the barrel out at once.
    void IsInactive(int damage);

    static void describe(engine::Schema<Barrel>& s);

protected:
    void onStart() override;
    void onEnable() override;
    void onDisable() override;

private:
    /// The particle effect of `buildParticle`; null, with a log line, when the level data lacks it.
    engine::ParticleSystem* effect() const;
};
