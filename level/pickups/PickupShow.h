#pragma once
#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"

namespace engine {
class AudioClip;
class MeshRenderer;
class PointLight;
class Renderer;
}  // namespace engine

// How a pickup lying on the ground catches the eye, on its model (a child of the pickup): it bobs and
// spins, and blinks through its last seconds before the pickup times out, so a player sees both that it
// is there and that it is about to go. Only the model moves; the pickup's trigger stays where it fell.
// It glows in its own colour too: its surfaces give off `glowColor` and a point light under it (any
// PointLight below the model) lights the floor round it, both pulsing at `glowRate`, or steady while
// flashes are off in the player's settings; in the colour-blind-safe palette they glow in their material's
// new colour. Its clock restarts each time the pooled pickup comes back into
// play. The blink and the glow walk the renderers and lights under the model as they are then: nothing is
// gathered, so a pooled pickup's first time in play allocates nothing.
class PickupShow : public engine::Behaviour {
    HORDE_TYPE(PickupShow)
public:
    float lifetime = 20.0f;      ///< The pickup's time on the ground [s of game time, > 0]. Level data.
    float blinkSeconds = 3.0f;   ///< Blinking before the end [s, >= 0].
    float blinkRate = 5.0f;      ///< Blinks a second [Hz, > 0].
    float bobHeight = 0.15f;     ///< Up and down from its resting place [world units].
    float bobRate = 0.8f;        ///< Bobs a second [Hz].
    float spinRate = 90.0f;      ///< Turn about the vertical [degrees a second].
    glm::vec3 glowColor{0.0f};   ///< Given off by its surfaces at the pulse's height [linear RGB]. Level data.
    float glowRate = 1.2f;       ///< Pulses a second [Hz, >= 0].
    float glowLight = 1.5f;      ///< The light's intensity at the pulse's height [>= 0]. Level data.
    engine::AudioClip* appearSound = nullptr;   ///< Played where it appears. Level data.

    static void describe(engine::Schema<PickupShow>& s);

protected:
    void onEnable() override;
    void update() override;

private:
    /// Calls `f` with each component of type `T` on `o` and below it, in hierarchy order.
    template <class T, class F>
    static void eachUnder(engine::GameObject& o, F&& f);
    void show(bool visible);
    void glow(float amount);

    bool pulse_ = true;
    bool safeGlow_ = false;      ///< Glows in its material's colour (the safe palette), this life.
    glm::vec3 rest_{0.0f};
    bool restKnown_ = false;
    bool visible_ = true;
    float age_ = 0.0f;
};
