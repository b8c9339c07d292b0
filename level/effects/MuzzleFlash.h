#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioClip;
class LineRenderer;
class ParticleSystem;
class PointLight;
}  // namespace engine

class LevelEffects;

// The look and sound of a shot at the muzzle, on the gun object beside its gunScript, which tells it of
// each shot that goes off (`fired`). Each gun has its own: a flash of light of its colour at the muzzle
// that dies within `flashSeconds`, a burst of flame from the "Flash" child's particles, a tracer of its
// own width (the gun's shot line), and a sound of its own laid over the shot. With flashes off in the
// player's settings there is no light and no flame; the tracer and the sound stay.
//
// The looks are a table by gun kind ("Pistol", "Uzi", "ShotGun", "Rocket"): entry i of every list
// belongs to `kinds[i]`, and a kind not in the table shows no flash. Borrows the clips.
class MuzzleFlash : public engine::Behaviour {
    HORDE_TYPE(MuzzleFlash)
public:
    float flashSeconds = 0.07f;                 ///< [s of game time, > 0]. Level data.
    std::vector<std::string> kinds;             ///< The gun kinds of the table. Level data.
    std::vector<glm::vec3> colors;              ///< The light's colour [linear RGB]. Level data.
    std::vector<float> intensities;             ///< The light's intensity at the shot [>= 0]. Level data.
    std::vector<float> ranges;                  ///< The light's reach [world units, > 0]. Level data.
    std::vector<float> tracerWidths;            ///< The shot line's width [world units, >= 0]. Level data.
    std::vector<int> flames;                    ///< Flame particles a shot [>= 0]. Level data.
    std::vector<engine::AudioClip*> sounds;     ///< Laid over the gun's shot (null: none). Level data.

    /// A shot of `kind` went off at the gun's position.
    void fired(std::string_view kind);
    /// The light's intensity now [>= 0].
    float lightIntensity() const;

    static void describe(engine::Schema<MuzzleFlash>& s);

protected:
    void onStart() override;
    void lateUpdate() override;

private:
    /// The table's entry of `kind`; -1 when none.
    int entryOf(std::string_view kind) const;

    engine::Ref<engine::PointLight> light_;
    engine::Ref<engine::ParticleSystem> flame_;
    engine::Ref<engine::LineRenderer> tracer_;
    engine::Ref<LevelEffects> effects_;
    float peak_ = 0.0f;
    float age_ = 1e9f;
};
