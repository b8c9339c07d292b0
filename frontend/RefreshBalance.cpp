/*
 * Copies a stored integer into a text on request; nothing here polls, so a later change of the
 * value appears only after another `Refresh`.
 */
#include "frontend/RefreshBalance.h"

#include <string>

#include "engine/core/MalformedLevel.h"
#include "engine/ui/Text.h"
#include "services/GameState.h"
#include "services/PreferenceKeys.h"

void RefreshBalance::describe(engine::Schema<RefreshBalance>& s) {
    s.inherit<engine::Behaviour>();
    s.op("Refresh", &RefreshBalance::Refresh);
}

void RefreshBalance::Refresh() {
    engine::Text* text = getComponent<engine::Text>();
    if (!text) {
        engine::malformedLevel(*this, "no Text on its object");
        return;
    }
    // The second argument makes a missing key read as 0.
    text->text = std::to_string(services::GameState::getInt(services::keys::Game1Balance, 0));
}
