#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine { class Text; }

// The player's settings in the menu's settings panel: one button each for the sound level, full screen,
// screen shake, flashes and the colour-blind-safe palette, pressed by mouse, keyboard or pad like any
// other button. A press changes the setting, stores it at once (PlayerSettings) and rewrites the button's
// label; the sound level steps down by `volumeStep` and from silent back to full. The game takes each
// change up where it is used: the window and the sound device at once, a level's camera and effects at
// its next start. Labels are read from the store when the panel is shown, so they never disagree with it.
class PlayerSettingsPanel : public engine::Behaviour {
    HORDE_TYPE(PlayerSettingsPanel)
public:
    int volumeStep = 20;                               ///< [percent, 1..100]. Level data.
    engine::Ref<engine::Text> VolumeLabel;             ///< Level data, as are the other labels.
    engine::Ref<engine::Text> FullScreenLabel;
    engine::Ref<engine::Text> ScreenShakeLabel;
    engine::Ref<engine::Text> FlashesLabel;
    engine::Ref<engine::Text> PaletteLabel;

    void StepVolume();          ///< Softer by a step; from silent back to full.
    void ToggleFullScreen();
    void ToggleScreenShake();
    void ToggleFlashes();
    void TogglePalette();
    /// Writes every label from the stored settings.
    void RefreshLabels();

    static void describe(engine::Schema<PlayerSettingsPanel>& s);

protected:
    void onEnable() override;
};
