/*
 * Turns a gun's shot into light, flame, tracer width and sound, looked up by kind in parallel
 * lists. onStart checks the lists and finds the parts, fired() applies one entry, and lateUpdate
 * fades the light from the peak_ that fired() stored. age_ is the fade's clock, and 1e9 means no
 * fade is running.
 */
#include "level/effects/MuzzleFlash.h"

#include "engine/audio/AudioClip.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/MalformedLevel.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PointLight.h"
#include "level/effects/LevelEffects.h"

void MuzzleFlash::describe(engine::Schema<MuzzleFlash>& s) {
    s.inherit<engine::Behaviour>();
    s.field("flashSeconds", &MuzzleFlash::flashSeconds).field("kinds", &MuzzleFlash::kinds)
        .field("colors", &MuzzleFlash::colors).field("intensities", &MuzzleFlash::intensities)
        .field("ranges", &MuzzleFlash::ranges).field("tracerWidths", &MuzzleFlash::tracerWidths)
        .field("flames", &MuzzleFlash::flames).field("sounds", &MuzzleFlash::sounds);
}

void MuzzleFlash::onStart() {
    const std::size_t n = kinds.size();
    if (colors.size() != n || intensities.size() != n || ranges.size() != n || tracerWidths.size() != n ||
        flames.size() != n || sounds.size() != n) {
        engine::malformedLevel(*this, "kinds, colors, intensities, ranges, tracerWidths, flames and sounds need one entry each");
        // With kinds empty, entryOf answers -1 for any kind, so fired() returns before it indexes
        // a list that is too short.
        kinds.clear();
    }
    effects_ = LevelEffects::find();
    tracer_ = getComponent<engine::LineRenderer>();
    for (std::size_t i = 0; i < transform().childCount(); ++i) {
        engine::GameObject& child = transform().child(i)->gameObject();
        if (child.name() != "Flash") continue;
        light_ = child.getComponent<engine::PointLight>();
        flame_ = child.getComponent<engine::ParticleSystem>();
    }
    if (engine::PointLight* light = light_) light->intensity = 0.0f;
}

int MuzzleFlash::entryOf(std::string_view kind) const {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i] == kind) return static_cast<int>(i);
    }
    return -1;
}

void MuzzleFlash::fired(std::string_view kind) {
    const int e = entryOf(kind);
    if (e < 0) return;
    const auto i = static_cast<std::size_t>(e);
    if (engine::LineRenderer* tracer = tracer_) tracer->width = std::max(tracerWidths[i], 0.0f);
    if (sounds[i]) engine::AudioSystem::playClipAtPoint(sounds[i], transform().position(), 0.5f);
    const LevelEffects* effects = effects_;
    // Stands after the tracer and sound, which do not depend on the setting; with no LevelEffects
    // found, the light and flame still show.
    if (effects && !effects->flashes()) return;
    if (engine::PointLight* light = light_) {
        light->color = colors[i];
        light->range = ranges[i];
        // A little flicker from shot to shot; drawn from the effects' own stream.
        peak_ = std::max(intensities[i], 0.0f) * LevelEffects::random().range(0.8f, 1.15f);
        // lateUpdate works from peak_, so this shot's random strength holds for the whole fade
        // instead of being drawn again each frame.
        light->intensity = peak_;
        age_ = 0.0f;
    }
    if (engine::ParticleSystem* flame = flame_; flame && flames[i] > 0) {
        // The particles' colour is capped at 1 per channel while the light keeps the full value:
        // (1.4, 0.8, 0.3) becomes (1, 0.8, 0.3).
        flame->setStartColor(glm::vec4(glm::min(colors[i], glm::vec3(1.0f)), 1.0f));
        flame->emit(flames[i]);
    }
}

float MuzzleFlash::lightIntensity() const {
    const engine::PointLight* light = light_;
    return light ? light->intensity : 0.0f;
}

void MuzzleFlash::lateUpdate() {
    engine::PointLight* light = light_;
    if (!light || age_ > 1e8f) return;
    age_ += engine::Time::get().deltaTime();
    const float t = std::clamp(age_ / std::max(flashSeconds, 1e-3f), 0.0f, 1.0f);
    // With peak_ at 4 and flashSeconds at 0.07, an age of 0.035 s gives t = 0.5 and a light of 4 *
    // 0.25 = 1.
    light->intensity = peak_ * (1.0f - t) * (1.0f - t);
    if (t >= 1.0f) age_ = 1e9f;
}
