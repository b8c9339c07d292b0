/*
 * Detects damage by comparing the zombie's health with the value kept from the previous frame,
 * then shows it as glow, blood and sound. onEnable resets that memory for a new life, onStart
 * looks up the shared effects, and lateUpdate makes the comparison and drives the fade through
 * glow(). since_ is the clock of the fade, and glowing_ records whether the body still has to be
 * cleared.
 */
#include "level/effects/HitFlash.h"

#include "engine/audio/AudioClip.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "level/effects/FloorDecals.h"
#include "level/effects/LevelEffects.h"
#include "level/zombie/enemyAi.h"

void HitFlash::describe(engine::Schema<HitFlash>& s) {
    s.inherit<engine::Behaviour>();
    s.field("flashSeconds", &HitFlash::flashSeconds).field("flashColor", &HitFlash::flashColor)
        .field("softColor", &HitFlash::softColor).field("bloodSize", &HitFlash::bloodSize)
        .field("deathBloodSize", &HitFlash::deathBloodSize).field("hitSound", &HitFlash::hitSound);
}

void HitFlash::glowTree(engine::GameObject& o, glm::vec3 emission) {
    if (auto* r = o.getComponent<engine::Renderer>()) r->emission = emission;
    for (std::size_t i = 0; i < o.transform().childCount(); ++i) glowTree(o.transform().child(i)->gameObject(), emission);
}

void HitFlash::onStart() {
    effects_ = LevelEffects::find();
    decals_ = FloorDecals::find();
}

void HitFlash::onEnable() {
    if (!zombie_) zombie_ = getComponent<enemyAi>();
    glow(glm::vec3(0.0f));
    since_ = 1e9f;
    // Starting from the health as it stands keeps the first comparison from measuring against the
    // previous life's value.
    lastHealth_ = zombie_ ? zombie_->Health : 0.0f;
}

void HitFlash::glow(glm::vec3 emission) {
    // The body's renderers as they are now: walked rather than gathered, so a pooled zombie's first life
    // takes nothing from the heap.
    glowTree(gameObject(), emission);
    glowing_ = emission != glm::vec3(0.0f);
}

void HitFlash::lateUpdate() {
    const enemyAi* zombie = zombie_;
    if (!zombie) return;
    const float health = zombie->Health;
    // A new life (the spawner sets the health again) is no hit.
    if (health < lastHealth_) {
        // A hit frame adds no time, so t is 0 below and the flash first shows at full colour; a
        // further hit during a fade restarts it.
        since_ = 0.0f;
        const bool killed = health <= 0.0f;
        const glm::vec3 at = transform().position();
        if (FloorDecals* decals = decals_) {
            engine::Random& random = LevelEffects::random();
            const glm::vec3 offset(random.range(-0.35f, 0.35f), 0.0f, random.range(-0.35f, 0.35f));
            const float size = (killed ? deathBloodSize : bloodSize) * random.range(0.8f, 1.2f);
            decals->mark(FloorDecals::Kind::Blood, at + offset, size, random.range(0.0f, 360.0f));
        }
        if (!killed && hitSound) engine::AudioSystem::playClipAtPoint(hitSound, at, 0.6f);
    } else {
        since_ += engine::Time::get().deltaTime();
    }
    lastHealth_ = health;

    const float t = since_ / std::max(flashSeconds, 1e-3f);
    if (t >= 1.0f) {
        // glowing_ limits the walk that clears the body to once per flash.
        if (glowing_) glow(glm::vec3(0.0f));
        return;
    }
    const LevelEffects* effects = effects_;
    const glm::vec3 color = effects && !effects->flashes() ? softColor : flashColor;
    // The fade is squared: at 0.08 s of a 0.16 s flash t = 0.5, and a quarter of the colour is
    // left.
    glow(color * (1.0f - t) * (1.0f - t));
}
