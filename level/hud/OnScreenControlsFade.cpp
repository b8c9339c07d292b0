/*
 * Drives one fade factor, `shown_`, towards 1 or 0 by the kind of the last input and multiplies it
 * into the alphas gathered on load. Loading sets the factor outright, so a level opens without a
 * fade. After that `update` moves it one step a frame until it meets its target, then leaves the
 * tints alone.
 */
#include "level/hud/OnScreenControlsFade.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

void OnScreenControlsFade::describe(engine::Schema<OnScreenControlsFade>& s) {
    s.inherit<engine::Behaviour>();
    s.field("Controls", &OnScreenControlsFade::Controls).field("fadeSeconds", &OnScreenControlsFade::fadeSeconds);
}

void OnScreenControlsFade::gather(engine::GameObject& o) {
    if (auto* image = o.getComponent<engine::Image>()) tinted_.push_back({&image->color, image->color.a});
    if (auto* text = o.getComponent<engine::Text>()) tinted_.push_back({&text->color, text->color.a});
    for (std::size_t i = 0; i < o.transform().childCount(); ++i) gather(o.transform().child(i)->gameObject());
}

void OnScreenControlsFade::onLoad() {
    tinted_.clear();
    for (engine::GameObject* o : Controls) {
        if (o) gather(*o);
    }
    shown_ = engine::Input::get().lastInputKind() == engine::InputKind::Pointer ? 1.0f : 0.0f;
    apply();
}

void OnScreenControlsFade::apply() {
    // Scales the saved alpha, not the current one, so repeated calls do not compound.
    for (const Tinted& t : tinted_) t.color->a = t.alpha * shown_;
}

void OnScreenControlsFade::update() {
    const float target = engine::Input::get().lastInputKind() == engine::InputKind::Pointer ? 1.0f : 0.0f;
    if (shown_ == target) return;
    const float dt = engine::Time::get().unscaledDeltaTime();
    const float step = fadeSeconds > 0.0f ? dt / fadeSeconds : 1.0f;
    // The min and max land exactly on the target, which lets the equality test above end the fade.
    // At 0.3 s and 60 frames a second a step is about 0.056, so a whole fade takes about 18
    // frames.
    shown_ = target > shown_ ? std::min(target, shown_ + step) : std::max(target, shown_ - step);
    apply();
}
