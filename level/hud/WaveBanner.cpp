/*
 * Polls the spawner's wave number and plays a timed banner whenever it rises. `age_` carries the
 * progress of the show: a new wave sets it to 0, each frame adds game time, and from `showSeconds`
 * on the banner is down. The alpha follows from that age, so a wave that starts during a show
 * restarts it with the new number.
 */
#include "level/hud/WaveBanner.h"

#include <algorithm>
#include <charconv>

#include "engine/core/GameObject.h"
#include "engine/core/MalformedLevel.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "level/spawner/ZombieSpawner.h"

void WaveBanner::describe(engine::Schema<WaveBanner>& s) {
    s.inherit<engine::Behaviour>();
    s.field("showSeconds", &WaveBanner::showSeconds).field("fadeSeconds", &WaveBanner::fadeSeconds);
}

void WaveBanner::onLoad() {
    text_ = getComponent<engine::Text>();
    if (!text_) engine::malformedLevel(*this, "the wave banner carries no Text");
    else {
        alpha_ = text_->color.a;
        text_->color.a = 0.0f;
    }
    if (engine::GameObject* pool = engine::GameObject::find("ZombiePool")) spawner_ = pool->getComponent<ZombieSpawner>();
    if (!spawner_) engine::malformedLevel(*this, "no active object named ZombiePool with a ZombieSpawner");
    // Starts as already run out, so nothing shows before the first wave.
    age_ = showSeconds;
}

void WaveBanner::update() {
    if (!text_ || !spawner_) return;
    if (spawner_->CurrentWave > announced_) {
        announced_ = spawner_->CurrentWave;
        // The caption's 5 characters leave 11, enough for any 32-bit number.
        char buffer[16] = "WAVE ";
        const auto end = std::to_chars(buffer + 5, buffer + sizeof buffer, announced_).ptr;
        text_->text.assign(buffer, static_cast<std::size_t>(end - buffer));
        age_ = 0.0f;
    }
    if (age_ >= showSeconds) {
        text_->color.a = 0.0f;
        return;
    }
    age_ += engine::Time::get().deltaTime();
    const float fade = std::clamp(fadeSeconds, 0.0f, showSeconds * 0.5f);
    float level = 1.0f;
    // The nearer end of the show sets the level: with 2.5 s and 0.4 s, an age of 0.2 or 2.3 gives
    // 0.5, and 0.4 to 2.1 gives 1.
    if (fade > 0.0f) level = std::clamp(std::min(age_, showSeconds - age_) / fade, 0.0f, 1.0f);
    text_->color.a = alpha_ * level;
}
