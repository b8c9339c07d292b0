#include "level/pickups/PickupShow.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"

namespace {
constexpr float kTurn = 6.2831853f;
}

void PickupShow::describe(engine::Schema<PickupShow>& s) {
    s.inherit<engine::Behaviour>();
    s.field("lifetime", &PickupShow::lifetime).field("blinkSeconds", &PickupShow::blinkSeconds)
        .field("blinkRate", &PickupShow::blinkRate).field("bobHeight", &PickupShow::bobHeight)
        .field("bobRate", &PickupShow::bobRate).field("spinRate", &PickupShow::spinRate);
}

void PickupShow::showTree(engine::GameObject& o, bool visible) {
    for (const auto& c : o.components()) {
        if (auto* r = dynamic_cast<engine::Renderer*>(c.get())) r->setEnabled(visible);
    }
    for (std::size_t i = 0; i < o.transform().childCount(); ++i) showTree(o.transform().child(i)->gameObject(), visible);
}

void PickupShow::show(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    showTree(gameObject(), visible);
}

void PickupShow::onEnable() {
    if (!restKnown_) {
        rest_ = transform().localPosition();
        restKnown_ = true;
    }
    age_ = 0.0f;
    show(true);
}

void PickupShow::update() {
    age_ += engine::Time::get().deltaTime();
    const float bob = bobHeight * std::sin(age_ * bobRate * kTurn);
    transform().setLocalPosition(rest_ + glm::vec3(0.0f, bob, 0.0f));
    transform().setLocalEulerAngles(glm::vec3(0.0f, std::fmod(age_ * spinRate, 360.0f), 0.0f));
    const float left = lifetime - age_;
    // On for the first half of each blink, so the last moment before it goes is a visible one.
    const bool blinking = left <= blinkSeconds && blinkRate > 0.0f;
    show(!blinking || std::fmod(left * blinkRate, 1.0f) >= 0.5f || left <= 0.0f);
}
