#pragma once
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

class MainCharacterController;

// A red edge around the screen that tells a player low on health without a look at the bar: the images
// under `Edges` fade in as the character's damage level passes `threshold` and are fully up at the
// dead value, pulsing a little like a heartbeat; gone while the character is well. Reads the character
// found by the name "Character". The images' own alphas are the fully shown values; they are gathered on
// load, so play allocates nothing.
class LowHealthVignette : public engine::Behaviour {
    HORDE_TYPE(LowHealthVignette)
public:
    std::vector<engine::Ref<engine::GameObject>> Edges;   ///< Objects whose images (and their children's) fade. Level data.
    float threshold = 0.55f;                  ///< Damage level where the edge starts to show [0..1).
    float pulseRate = 1.2f;                   ///< Heartbeats a second while shown [Hz, >= 0].

    /// How shown the edge is now [0..1].
    float shown() const { return shown_; }

    static void describe(engine::Schema<LowHealthVignette>& s);

protected:
    void onLoad() override;
    void update() override;

private:
    struct Tinted { glm::vec4* color; float alpha; };
    void gather(engine::GameObject& o);

    engine::Ref<MainCharacterController> character_;
    std::vector<Tinted> tinted_;
    float shown_ = -1.0f;   ///< Last applied; < 0 before the first frame.
    float phase_ = 0.0f;    ///< Of the pulse [turns].
    bool steady_ = false;   ///< No beat: flashes and light pulses are off in the player's settings.
};
