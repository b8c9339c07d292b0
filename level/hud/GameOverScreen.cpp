#include "level/hud/GameOverScreen.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MalformedLevel.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "level/player/MainCharacterController.h"
#include "level/spawner/ZombieSpawner.h"
#include "level/weapons/gunScript.h"
#include "services/GameService.h"
#include "services/GameState.h"
#include "services/PreferenceKeys.h"

namespace {

constexpr float kDead = 1.0f;                   // the character's Health once dead
constexpr int kKillsForAchievement = 1000;      // lifetime kills that earn "ZombiesKilled"

// Looks up an object by name and its component in one step. A missing object and a missing
// component are reported alike and give null, which the caller has to test.
template <class T>
T* required(const engine::Component& screen, const char* name) {
    engine::GameObject* o = engine::GameObject::find(name);
    T* c = o ? o->getComponent<T>() : nullptr;
    if (!c) engine::malformedLevel(screen, std::string("no active object named ") + name + " with a " + T::staticTypeName());
    return c;
}

void setText(const engine::Component& screen, engine::Text* text, const char* field, std::string value) {
    if (text) text->text = std::move(value);
    else engine::malformedLevel(screen, std::string(field) + " is not set");
}

/// Hides a control found by name and remembers it; a level without it is fine.
engine::GameObject* hide(const char* name) {
    engine::GameObject* o = engine::GameObject::find(name);
    if (o) o->setActive(false);
    return o;
}

}  // namespace

void GameOverScreen::describe(engine::Schema<GameOverScreen>& s) {
    s.inherit<engine::Behaviour>();
    s.field("DefaultButton", &GameOverScreen::DefaultButton)
        .field("Title", &GameOverScreen::Title).required()
        .field("HighestCombo", &GameOverScreen::HighestCombo).required()
        .field("Score", &GameOverScreen::Score).required()
        .field("RestartAndResumeText", &GameOverScreen::RestartAndResumeText).required()
        .field("firstenable", &GameOverScreen::firstenable)
        .field("firstDisable", &GameOverScreen::firstDisable)
        .field("UI1", &GameOverScreen::UI1)
        .field("UI2", &GameOverScreen::UI2);
    s.op("RestartLevel", &GameOverScreen::RestartLevel)
        .op("ReturnToMenu", &GameOverScreen::ReturnToMenu)
        .op("t", &GameOverScreen::t);
}

void GameOverScreen::onStart() {
    if (engine::EventSystem* es = engine::EventSystem::current()) es->setSelected(DefaultButton);
}

void GameOverScreen::onEnable() {
    if (!firstenable) {
        firstenable = true;   // the level's load: the character hides the screen on start
        // The routine of an opening is made and dropped unrun now: its frame goes to the engine's block
        // recycler, where the first opening of the process finds it instead of reaching for the heap.
        { const engine::Routine unrun = SelectContinueButtonLater(); }
        return;
    }
    open();
}

void GameOverScreen::open() {
    auto* character = required<MainCharacterController>(*this, "Character");
    if (!character) return;
    // Exactly 1.0 is the dead value; a character hurt to exactly 1.0 without dying reads as dead too.
    if (character->Health != kDead) {
        setText(*this, RestartAndResumeText, "RestartAndResumeText", "Resume");
        setText(*this, Title, "Title", "Pause");
    } else {
        setText(*this, RestartAndResumeText, "RestartAndResumeText", "Restart");
        setText(*this, Title, "Title", "GameOver");
    }
    // Comes before the gun and spawner lookups, whose early returns would otherwise leave the game
    // running behind the open screen.
    engine::Time::get().setTimeScale(0.0f);
    // Both are kept so that onDisable can switch the same objects back on; null means the level
    // has no such control.
    UI1 = hide("MobileSingleStickControl");
    UI2 = hide("UniUI");

    auto* gun = required<gunScript>(*this, "BulletSpawn");
    if (!gun) return;
    setText(*this, HighestCombo, "HighestCombo", std::to_string(gun->highestComboSoFar));
    auto* spawner = required<ZombieSpawner>(*this, "ZombiePool");
    if (!spawner) return;
    setText(*this, Score, "Score", std::to_string(spawner->GAME_SCORE));
    // Reached on a pause as well as on death, so the kill count is stored and the score posted
    // even when the player goes from the pause to the menu.
    services::GameState::setInt(services::keys::ZombiesKilled, spawner->ZombiesKilled);
    services::GameService::get().PostScore(services::leaderboard::WorldLeaderBoard, spawner->GAME_SCORE);

    engine::EventSystem* es = engine::EventSystem::current();
    if (es && DefaultButton) {
        // Inactive ones too: the screen's children are switched on only after its own onEnable.
        if (auto* button = DefaultButton->getComponentInChildren<engine::Button>(true)) es->setSelected(&button->gameObject());
    }
    // The limit itself counts: 1000 kills unlock it, 999 do not. Each later opening with enough
    // kills asks for the unlock again.
    if (spawner->ZombiesKilled >= kKillsForAchievement) {
        services::GameService::get().UnlockAchievement(services::achievement::ZombiesKilled);
    }
    startRoutine(SelectContinueButtonLater());
}

// Repeats the selection one frame after open, when the screen's children have been switched on,
// and clears the old selection first.
engine::Routine GameOverScreen::SelectContinueButtonLater() {
    // Frames, not seconds: game time stands still while the screen is open.
    co_await engine::nextFrame();
    if (engine::EventSystem* es = engine::EventSystem::current()) {
        es->clearSelection();
        es->setSelected(DefaultButton);
    }
}

void GameOverScreen::onDisable() {
    if (!firstDisable) {
        firstDisable = true;   // the character hiding the screen at the level's load
        return;
    }
    // Time is restored before the controls and does not depend on them, so a level without either
    // control still resumes.
    engine::Time::get().setTimeScale(1.0f);
    if (UI1) UI1->setActive(true);
    if (UI2) UI2->setActive(true);
}

// With "Resume" it only hides the screen, and onDisable then restarts time and brings the controls
// back. Any other text reloads the level, and so does a missing text, after the error is reported.
void GameOverScreen::RestartLevel() {
    if (!RestartAndResumeText) engine::malformedLevel(*this, "RestartAndResumeText is not set; restarting");
    if (RestartAndResumeText && RestartAndResumeText->text == "Resume") {
        gameObject().setActive(false);
        return;
    }
    engine::SceneManager& scenes = engine::Engine::current().scenes();
    const int index = scenes.activeSceneIndex();
    // Zero is a valid index, the first scene of the build list; only a negative one leads to the
    // reload by name.
    if (index >= 0) {
        scenes.loadScene(index);
        return;
    }
    // A scene outside the build list (loaded by name alone) can still be played again by its name.
    engine::Scene* active = scenes.activeScene();
    if (!active) {
        engine::malformedLevel(*this, "no active scene to restart");
        return;
    }
    engine::Log::get().warning(active->name() + " is not in the build list; reloading it by name");
    scenes.loadScene(active->name());
}

void GameOverScreen::ReturnToMenu() { engine::Engine::current().scenes().loadScene("Menu"); }

void GameOverScreen::t(bool /*fdf*/) { engine::Log::get().info("Done"); }
