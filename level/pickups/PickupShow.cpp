#include "level/pickups/PickupShow.h"

#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PointLight.h"
#include "engine/render/Renderer.h"
#include "level/effects/LevelEffects.h"

namespace {
constexpr float kTurn = 6.2831853f;
constexpr float kSafeGlow = 0.4f;   // share of the material's colour given off in the safe palette
}

void PickupShow::describe(engine::Schema<PickupShow>& s) {
    s.inherit<engine::Behaviour>();
    s.field("lifetime", &PickupShow::lifetime).field("blinkSeconds", &PickupShow::blinkSeconds)
        .field("blinkRate", &PickupShow::blinkRate).field("bobHeight", &PickupShow::bobHeight)
        .field("bobRate", &PickupShow::bobRate).field("spinRate", &PickupShow::spinRate)
        .field("glowColor", &PickupShow::glowColor).field("glowRate", &PickupShow::glowRate)
        .field("glowLight", &PickupShow::glowLight).field("appearSound", &PickupShow::appearSound);
}

template <class T, class F>
void PickupShow::eachUnder(engine::GameObject& o, F&& f) {
    for (const auto& c : o.components()) {
        if (auto* t = dynamic_cast<T*>(c.get())) f(*t);
    }
    for (std::size_t i = 0; i < o.transform().childCount(); ++i) eachUnder<T>(o.transform().child(i)->gameObject(), f);
}

void PickupShow::show(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    eachUnder<engine::Renderer>(gameObject(), [visible](engine::Renderer& r) { r.setEnabled(visible); });
}

void PickupShow::onEnable() {
    if (!restKnown_) {
        rest_ = transform().localPosition();
        restKnown_ = true;
    }
    age_ = 0.0f;
    const LevelEffects* effects = LevelEffects::find();
    pulse_ = !effects || effects->flashes();
    // In the safe palette the surfaces glow in their recoloured material's colour, not in the one given.
    safeGlow_ = effects && effects->safePalette();
    show(true);
    if (appearSound && !engine::Engine::current().scenes().isUnloading()) {
        engine::AudioSystem::playClipAtPoint(appearSound, transform().position(), 0.35f);
    }
}

void PickupShow::glow(float amount) {
    // The first surface's material gives the tint of the safe palette; the first light under the model
    // lights the floor.
    bool first = true;
    glm::vec3 tint = glowColor;
    eachUnder<engine::MeshRenderer>(gameObject(), [&](engine::MeshRenderer& m) {
        if (first && safeGlow_) {
            if (const engine::Material* own = m.material()) tint = glm::vec3(own->color) * kSafeGlow;
        }
        first = false;
        m.emission = tint * amount;
    });
    const float intensity = visible_ ? glowLight * amount : 0.0f;
    bool lit = false;
    eachUnder<engine::PointLight>(gameObject(), [&](engine::PointLight& l) {
        if (!lit) l.intensity = intensity;
        lit = true;
    });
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
    glow(pulse_ ? 0.65f + 0.35f * std::sin(age_ * glowRate * kTurn) : 0.8f);
}
