#include "level/hud/RunStats.h"

#include <charconv>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/MalformedLevel.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "frontend/_GLOBAL.h"
#include "level/player/MainCharacterController.h"
#include "level/spawner/ZombieSpawner.h"
#include "services/GameState.h"
#include "services/PreferenceKeys.h"

void RunStats::describe(engine::Schema<RunStats>& s) {
    s.inherit<engine::Behaviour>();
    s.field("WaveText", &RunStats::WaveText).field("KillsText", &RunStats::KillsText).field("CreditsText", &RunStats::CreditsText);
}

void RunStats::onLoad() {
    if (engine::GameObject* pool = engine::GameObject::find("ZombiePool")) spawner_ = pool->getComponent<ZombieSpawner>();
    if (!spawner_) engine::malformedLevel(*this, "no active object named ZombiePool with a ZombieSpawner");
    if (engine::GameObject* c = engine::GameObject::find("Character")) character_ = c->getComponent<MainCharacterController>();
    if (!character_) engine::malformedLevel(*this, "no active object named Character with a MainCharacterController");
}

void RunStats::onStart() {
    // Read, never written: a level started on its own leaves the store as it found it. The wallet in
    // memory may not have loaded yet; its first change brings the stored balance with it.
    creditsAtStart_ = credits_ = services::GameState::getInt(services::keys::GameCredits, 0);
    walletAtStart_ = _GLOBAL::GAME_CREDITS;
}

void RunStats::show(engine::GameObject* label, const char* caption, int value) {
    engine::Text* text = label ? label->getComponent<engine::Text>() : nullptr;
    if (!text) return;
    // "CAPTION n" fits the string's own buffer for these captions: no allocation in play.
    char buffer[24];
    const std::size_t n = std::strlen(caption);
    std::memcpy(buffer, caption, n);
    buffer[n] = ' ';
    const auto end = std::to_chars(buffer + n + 1, buffer + sizeof buffer, value).ptr;
    text->text.assign(buffer, static_cast<std::size_t>(end - buffer));
}

void RunStats::update() {
    if (spawner_) {
        // The spawner loads the stored kill count on its start: the first frame has it.
        if (!counting_) {
            killsAtStart_ = spawner_->ZombiesKilled;
            counting_ = true;
        }
        wave_ = spawner_->CurrentWave;
        kills_ = spawner_->ZombiesKilled - killsAtStart_;
    }
    if (_GLOBAL::GAME_CREDITS != walletAtStart_) credits_ = _GLOBAL::GAME_CREDITS;
    if (character_ && !dead_) {
        if (character_->Health >= 1.0f) dead_ = true;
        else survived_ += engine::Time::get().deltaTime();
    }
    if (wave_ != shownWave_) show(WaveText, "WAVE", shownWave_ = wave_);
    if (kills_ != shownKills_) show(KillsText, "KILLS", shownKills_ = kills_);
    if (credits_ != shownCredits_) show(CreditsText, "CREDITS", shownCredits_ = credits_);
}
