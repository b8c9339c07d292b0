#pragma once
#include <cstdint>
#include <string_view>

#include "engine/core/Behaviour.h"

// A first-run hint of the controls on the hint's own object: shown when a level starts until the player's
// first input (a key, a pad button or stick, a click or a mouse move), then switched off and never shown
// again, as the preference store remembers under its own key. Pad and keyboard players read the same
// card; the level data writes it.
class ControlsHint : public engine::Behaviour {
    HORDE_TYPE(ControlsHint)
public:
    /// The preference key (integer, 1 once dismissed).
    static constexpr std::string_view kDismissedKey = "ControlsHintDismissed";

    static void describe(engine::Schema<ControlsHint>& s);

protected:
    void onStart() override;
    void update() override;

private:
    std::uint64_t usesAtStart_ = 0;
};
