/*
 * Compares the input system's use counter with its value at start, so input from before the hint
 * appeared does not dismiss it.
 */
#include "level/hud/ControlsHint.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "services/GameState.h"

void ControlsHint::describe(engine::Schema<ControlsHint>& s) { s.inherit<engine::Behaviour>(); }

void ControlsHint::onStart() {
    if (services::GameState::getInt(kDismissedKey, 0) != 0) {
        gameObject().setActive(false);
        return;
    }
    usesAtStart_ = engine::Input::get().deviceUses();
}

void ControlsHint::update() {
    const engine::Input& input = engine::Input::get();
    if (!input.anyKeyDown() && input.deviceUses() == usesAtStart_) return;
    // Once stored, this makes onStart hide the hint in later levels.
    services::GameState::setInt(kDismissedKey, 1);
    gameObject().setActive(false);
}
