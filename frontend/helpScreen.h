#pragma once
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
}

// A paged overlay (the help pages, the credits page, the rating prompt) on the root object of its own
// scene, which it unloads on exit. The pages show one at a time and wrap both ways. On a touch device it
// clears the selection and takes its buttons out of pad navigation, as the shop does. On leaving, a
// television device's selection goes back to the menu's "Return" (the settings panel's way back, where
// the credits and the rating prompt open from) or else to its "Shop".
class helpScreen : public engine::Behaviour {
    HORDE_TYPE(helpScreen)
public:
    std::vector<engine::Ref<engine::GameObject>> Pages;   ///< The pages, in order; may be empty. Level data.
    int current = 0;                          ///< Index of the page shown [0, Pages).
    std::string sceneName;                    ///< The overlay scene unloaded on exit. Level data, required.
    engine::Ref<engine::Button> DefaultButton;  ///< Selected on start. Level data.

    void next();       ///< The next page; the first after the last.
    void Previous();   ///< The previous page; the last before the first.
    void Exit();       ///< Hands the selection back (television only) and unloads `sceneName`.
    /// Opens the game's store page (a deployment setting) and stores "hasRated" 1, which stops the prompt.
    void RateUs();

    static void describe(engine::Schema<helpScreen>& s);

protected:
    void onStart() override;

private:
    /// Switches page `current` on or off; false (logged) when it is missing.
    bool showCurrent(bool shown);
};
