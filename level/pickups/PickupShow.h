#pragma once
#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"

// How a pickup lying on the ground catches the eye, on its model (a child of the pickup): it bobs and
// spins, and blinks through its last seconds before the pickup times out, so a player sees both that it
// is there and that it is about to go. Only the model moves; the pickup's trigger stays where it fell.
// Its clock restarts each time the pooled pickup comes back into play. A blink walks the renderers under
// the pickup as they are then, so nothing is gathered and play allocates nothing.
class PickupShow : public engine::Behaviour {
    HORDE_TYPE(PickupShow)
public:
    float lifetime = 20.0f;      ///< The pickup's time on the ground [s of game time, > 0]. Level data.
    float blinkSeconds = 3.0f;   ///< Blinking before the end [s, >= 0].
    float blinkRate = 5.0f;      ///< Blinks a second [Hz, > 0].
    float bobHeight = 0.15f;     ///< Up and down from its resting place [world units].
    float bobRate = 0.8f;        ///< Bobs a second [Hz].
    float spinRate = 90.0f;      ///< Turn about the vertical [degrees a second].

    static void describe(engine::Schema<PickupShow>& s);

protected:
    void onEnable() override;
    void update() override;

private:
    static void showTree(engine::GameObject& o, bool visible);
    void show(bool visible);

    glm::vec3 rest_{0.0f};
    bool restKnown_ = false;
    bool visible_ = true;
    float age_ = 0.0f;
};
