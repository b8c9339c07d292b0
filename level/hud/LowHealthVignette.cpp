/*
 * Turns the character's `Health`, which rises with damage, into the alpha of the edge images.
 * Loading gathers pointers to the image colours with their authored alphas and blanks them; each
 * frame then scales those alphas by one shared level, so the pointers must stay valid between
 * frames.
 */
#include "level/hud/LowHealthVignette.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/MalformedLevel.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "level/player/MainCharacterController.h"
#include "services/PlayerSettings.h"

void LowHealthVignette::describe(engine::Schema<LowHealthVignette>& s) {
    s.inherit<engine::Behaviour>();
    s.field("Edges", &LowHealthVignette::Edges).field("threshold", &LowHealthVignette::threshold)
        .field("pulseRate", &LowHealthVignette::pulseRate);
}

void LowHealthVignette::gather(engine::GameObject& o) {
    if (auto* image = o.getComponent<engine::Image>()) tinted_.push_back({&image->color, image->color.a});
    for (std::size_t i = 0; i < o.transform().childCount(); ++i) gather(o.transform().child(i)->gameObject());
}

void LowHealthVignette::onLoad() {
    tinted_.clear();
    for (engine::GameObject* o : Edges) {
        if (o) gather(*o);
    }
    // Blanked only after all gathering, so an image reached twice through nested `Edges` still
    // records its authored alpha both times.
    for (const Tinted& t : tinted_) t.color->a = 0.0f;
    // Read once here; `update` does not look at the setting again.
    steady_ = !services::PlayerSettings::load().flashes;
    if (engine::GameObject* c = engine::GameObject::find("Character")) character_ = c->getComponent<MainCharacterController>();
    if (!character_) engine::malformedLevel(*this, "no active object named Character with a MainCharacterController");
}

void LowHealthVignette::update() {
    if (!character_) return;
    // The floor keeps the division below finite when `threshold` reaches 1.
    const float span = std::max(1e-3f, 1.0f - threshold);
    const float level = std::clamp((character_->Health - threshold) / span, 0.0f, 1.0f);
    float shown = 0.0f;
    if (level > 0.0f) {
        phase_ = std::fmod(phase_ + engine::Time::get().deltaTime() * std::max(0.0f, pulseRate), 1.0f);
        // Never below two thirds of its level, so the edge reads as steady with a beat, not as a blink.
        // With flashes and light pulses off in the player's settings the edge holds still at its level.
        const float beat = steady_ ? 1.0f : 0.5f + 0.5f * std::cos(phase_ * 6.2831853f);
        // With threshold 0.55, Health 0.775 gives level 0.5, and the beat swings `shown` between
        // 0.335 and 0.5.
        shown = level * (0.67f + 0.33f * beat);
    }
    // A healthy character stays at 0, so the images are not rewritten each frame.
    if (shown == shown_) return;
    shown_ = shown;
    for (const Tinted& t : tinted_) t.color->a = t.alpha * shown;
}
