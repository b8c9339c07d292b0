/*
 * Runs the light, particles, sound and floor mark of an explosion from its object's activation.
 * onLoad picks the parts out of the named children, onEnable starts them, and lateUpdate dims the
 * light. age_ links the last two: 0 starts a fade, and 1e9 marks the light as idle.
 */
#include "level/effects/BlastFlash.h"

#include "engine/audio/AudioClip.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PointLight.h"
#include "level/effects/FloorDecals.h"
#include "level/effects/LevelEffects.h"

void BlastFlash::describe(engine::Schema<BlastFlash>& s) {
    s.inherit<engine::Behaviour>();
    s.field("intensity", &BlastFlash::intensity).field("lightSeconds", &BlastFlash::lightSeconds)
        .field("scorchSize", &BlastFlash::scorchSize).field("debrisSound", &BlastFlash::debrisSound);
}

void BlastFlash::onLoad() {
    for (std::size_t i = 0; i < transform().childCount(); ++i) {
        engine::GameObject& child = transform().child(i)->gameObject();
        if (child.name() == "Flash") {
            light_ = child.getComponent<engine::PointLight>();
            flash_ = child.getComponent<engine::ParticleSystem>();
        } else if (child.name() == "Debris") {
            debris_ = child.getComponent<engine::ParticleSystem>();
        }
    }
}

void BlastFlash::onEnable() {
    // Parked before the early returns below, so a reused object that was switched off mid-fade
    // does not carry on fading when flashes are off.
    age_ = 1e9f;
    if (engine::PointLight* light = light_) light->intensity = 0.0f;
    if (engine::Engine::current().scenes().isUnloading()) return;
    const glm::vec3 at = transform().position();
    if (engine::ParticleSystem* debris = debris_) debris->play();
    if (debrisSound) engine::AudioSystem::playClipAtPoint(debrisSound, at, 0.5f);
    if (FloorDecals* decals = FloorDecals::find()) {
        decals->mark(FloorDecals::Kind::Scorch, at, scorchSize * LevelEffects::random().range(0.85f, 1.15f),
                     LevelEffects::random().range(0.0f, 360.0f));
    }
    const LevelEffects* effects = LevelEffects::find();
    if (effects && !effects->flashes()) return;
    if (engine::ParticleSystem* flash = flash_) flash->play();
    if (light_) age_ = 0.0f;
    if (engine::PointLight* light = light_) light->intensity = std::max(intensity, 0.0f);
}

float BlastFlash::lightIntensity() const {
    const engine::PointLight* light = light_;
    return light ? light->intensity : 0.0f;
}

void BlastFlash::lateUpdate() {
    engine::PointLight* light = light_;
    if (!light || age_ > 1e8f) return;
    age_ += engine::Time::get().deltaTime();
    // The floor of 1e-3 keeps a zero lightSeconds from dividing by zero. With 0.45 s and intensity
    // 7, an age of 0.225 s gives t = 0.5 and a light of 7 * 0.25 = 1.75.
    const float t = std::clamp(age_ / std::max(lightSeconds, 1e-3f), 0.0f, 1.0f);
    light->intensity = std::max(intensity, 0.0f) * (1.0f - t) * (1.0f - t);
    // At t = 1 the light has just been set to 0, so parking the clock ends the work until the next
    // activation.
    if (t >= 1.0f) age_ = 1e9f;
}
