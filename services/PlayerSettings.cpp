/*
 * Loads and saves the player's settings as integers in the preference store, checking ranges in
 * both directions, and counts saves so that readers can notice a change.
 */
#include "services/PlayerSettings.h"

#include "services/PreferenceKeys.h"
#include "services/PreferenceStore.h"

namespace services {

namespace {

// Lives in memory only, so it starts from 0 in each process.
std::uint64_t saves = 0;

bool flag(PreferenceStore& store, std::string_view key, bool fallback) {
    const std::int32_t v = store.getInt(key, fallback ? 1 : 0);
    // Only 0 and 1 count as stored flags: a 2 gives `fallback`, not true.
    return v == 0 || v == 1 ? v == 1 : fallback;
}

}  // namespace

PlayerSettings PlayerSettings::load() {
    PreferenceStore& store = PreferenceStore::instance();
    PlayerSettings s;
    const std::int32_t volume = store.getInt(keys::SettingVolume, kDefaultVolume);
    // Out of range means the default, not the nearest bound: -5 loads as 100, while `save` would
    // clamp it to 0.
    s.volume = volume >= 0 && volume <= 100 ? volume : kDefaultVolume;
    s.fullScreen = flag(store, keys::SettingFullScreen, s.fullScreen);
    s.screenShake = flag(store, keys::SettingScreenShake, s.screenShake);
    s.flashes = flag(store, keys::SettingFlashes, s.flashes);
    s.safePalette = flag(store, keys::SettingSafePalette, s.safePalette);
    return s;
}

bool PlayerSettings::save() const {
    PreferenceStore& store = PreferenceStore::instance();
    bool saved = store.setInt(keys::SettingVolume, volume < 0 ? 0 : volume > 100 ? 100 : volume);
    // `saved` stands on the right of `&&` so that a failed write does not skip the later ones.
    saved = store.setInt(keys::SettingFullScreen, fullScreen ? 1 : 0) && saved;
    saved = store.setInt(keys::SettingScreenShake, screenShake ? 1 : 0) && saved;
    saved = store.setInt(keys::SettingFlashes, flashes ? 1 : 0) && saved;
    saved = store.setInt(keys::SettingSafePalette, safePalette ? 1 : 0) && saved;
    ++saves;
    return saved;
}

std::uint64_t PlayerSettings::revision() { return saves; }

}  // namespace services
