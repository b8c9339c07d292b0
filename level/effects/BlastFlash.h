#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioClip;
class ParticleSystem;
class PointLight;
}  // namespace engine

class LevelEffects;

// What a blast shows beside its damage, on the pooled explosion object: each time the blast goes off
// (the object is activated) the "Flash" child's light flares to `intensity` and dies out over
// `lightSeconds`, its particles burst in a white flash, the "Debris" child's particles fly and fall, a
// scorch mark is laid on the floor under it, and `debrisSound` rattles. With flashes off in the player's
// settings there is no light and no white flash; the debris, the scorch and the sound stay.
class BlastFlash : public engine::Behaviour {
    HORDE_TYPE(BlastFlash)
public:
    float intensity = 7.0f;                     ///< The light at the blast [>= 0]. Level data.
    float lightSeconds = 0.45f;                 ///< [s of game time, > 0]. Level data.
    float scorchSize = 4.5f;                    ///< [world units, > 0]. Level data.
    engine::AudioClip* debrisSound = nullptr;   ///< Level data.

    /// The light's intensity now [>= 0].
    float lightIntensity() const;

    static void describe(engine::Schema<BlastFlash>& s);

protected:
    void onLoad() override;
    void onEnable() override;
    void lateUpdate() override;

private:
    engine::Ref<engine::PointLight> light_;
    engine::Ref<engine::ParticleSystem> flash_;
    engine::Ref<engine::ParticleSystem> debris_;
    float age_ = 1e9f;
};
