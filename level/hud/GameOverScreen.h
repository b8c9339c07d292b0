#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"

namespace engine {
class Text;
}

// The one screen of a level that is both the pause menu and the game-over screen, on the object named
// "GameOver". Each opening (activation) picks the form from the character's `Health` (1.0: game over),
// stops game time, hides the on-screen stick and the button panel, shows the best combo and the score,
// stores the lifetime kill count, posts the score to "WorldLeaderBoard" and grants the 1000-kills
// achievement; closing (deactivation) starts game time again and shows the controls. The first
// activation and deactivation are the level's load (active in the data, hidden by the character on
// start) and do none of this. Reads "Character", "BulletSpawn" and "ZombiePool" by name; borrows all.
class GameOverScreen : public engine::Behaviour {
    HORDE_TYPE(GameOverScreen)
public:
    engine::Ref<engine::GameObject> DefaultButton;   ///< Gets the UI selection when the screen opens. Level data.
    engine::Ref<engine::Text> Title;                 ///< "Pause" or "GameOver". Level data.
    engine::Ref<engine::Text> HighestCombo;          ///< The level's best combo. Level data.
    engine::Ref<engine::Text> Score;                 ///< The level's score. Level data.
    /// Label of the restart/resume button, "Resume" or "Restart"; it also decides what the button does. Level data.
    engine::Ref<engine::Text> RestartAndResumeText;

private:
    bool firstenable = false;                        ///< The activation at level load has been seen.
    bool firstDisable = false;                       ///< The deactivation at level load has been seen.
    engine::Ref<engine::GameObject> UI1;             ///< The on-screen stick hidden while open; null when the level has none.
    engine::Ref<engine::GameObject> UI2;             ///< The button panel hidden while open; null when the level has none.

public:
    /// Resumes when the button reads "Resume", else reloads the active scene by its build index.
    void RestartLevel();
    void ReturnToMenu();                             ///< Loads "Menu" in place of the level.
    void t(bool fdf);                                ///< Writes "Done" to the log.
    /// One frame after an opening, hands the UI selection to `DefaultButton` afresh.
    engine::Routine SelectContinueButtonLater();

    static void describe(engine::Schema<GameOverScreen>& s);

protected:
    void onStart() override;
    void onEnable() override;
    void onDisable() override;

private:
    void open();
};
