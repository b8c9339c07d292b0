/*
 * Changes one stored player setting per button press and shows the result on the labels. The panel
 * keeps no copy of the settings: each press loads them, alters one value, saves and then rewrites
 * the labels from the store.
 */
#include "frontend/PlayerSettingsPanel.h"

#include <algorithm>
#include <string>

#include "engine/ui/Text.h"
#include "services/PlayerSettings.h"

namespace {

// A label the level leaves unset is skipped, so a panel may show only some of the settings.
void write(engine::Text* label, const std::string& text) {
    if (label) label->text = text;
}

std::string onOff(const char* what, bool on) { return std::string(what) + (on ? ": On" : ": Off"); }

// Loads afresh on each press so that saving one setting does not put back old values of the
// others. The save must come before RefreshLabels, which reads the store again and would otherwise
// show the previous value.
template <class Change>
void change(PlayerSettingsPanel& panel, Change&& how) {
    services::PlayerSettings s = services::PlayerSettings::load();
    how(s);
    s.save();
    panel.RefreshLabels();
}

}  // namespace

void PlayerSettingsPanel::describe(engine::Schema<PlayerSettingsPanel>& s) {
    s.inherit<engine::Behaviour>();
    s.field("volumeStep", &PlayerSettingsPanel::volumeStep)
        .field("VolumeLabel", &PlayerSettingsPanel::VolumeLabel)
        .field("FullScreenLabel", &PlayerSettingsPanel::FullScreenLabel)
        .field("ScreenShakeLabel", &PlayerSettingsPanel::ScreenShakeLabel)
        .field("FlashesLabel", &PlayerSettingsPanel::FlashesLabel)
        .field("PaletteLabel", &PlayerSettingsPanel::PaletteLabel);
    s.op("StepVolume", &PlayerSettingsPanel::StepVolume)
        .op("ToggleFullScreen", &PlayerSettingsPanel::ToggleFullScreen)
        .op("ToggleScreenShake", &PlayerSettingsPanel::ToggleScreenShake)
        .op("ToggleFlashes", &PlayerSettingsPanel::ToggleFlashes)
        .op("TogglePalette", &PlayerSettingsPanel::TogglePalette)
        .op("RefreshLabels", &PlayerSettingsPanel::RefreshLabels);
}

void PlayerSettingsPanel::onEnable() { RefreshLabels(); }

void PlayerSettingsPanel::RefreshLabels() {
    const services::PlayerSettings s = services::PlayerSettings::load();
    write(VolumeLabel, "Volume: " + std::to_string(s.volume) + "%");
    write(FullScreenLabel, onOff("Full screen", s.fullScreen));
    write(ScreenShakeLabel, onOff("Screen shake", s.screenShake));
    write(FlashesLabel, onOff("Flashes", s.flashes));
    write(PaletteLabel, onOff("Colour-blind colours", s.safePalette));
}

void PlayerSettingsPanel::StepVolume() {
    // A step of 0 would leave the volume stuck, so it counts as 1.
    const int step = std::clamp(volumeStep, 1, 100);
    // The floor at 0 gives silence its own stop before the return to full: a step of 30 runs 100,
    // 70, 40, 10, 0, 100.
    change(*this, [step](services::PlayerSettings& s) { s.volume = s.volume <= 0 ? 100 : std::max(s.volume - step, 0); });
}

void PlayerSettingsPanel::ToggleFullScreen() {
    change(*this, [](services::PlayerSettings& s) { s.fullScreen = !s.fullScreen; });
}

void PlayerSettingsPanel::ToggleScreenShake() {
    change(*this, [](services::PlayerSettings& s) { s.screenShake = !s.screenShake; });
}

void PlayerSettingsPanel::ToggleFlashes() {
    change(*this, [](services::PlayerSettings& s) { s.flashes = !s.flashes; });
}

void PlayerSettingsPanel::TogglePalette() {
    change(*this, [](services::PlayerSettings& s) { s.safePalette = !s.safePalette; });
}
