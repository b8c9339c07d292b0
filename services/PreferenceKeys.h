#pragma once
#include <string>
#include <string_view>

// Every key the game keeps in the preference store. Game-state keys go through `GameState`; "hasRated" and
// the login key go to `PreferenceStore` directly. The account password is not a preference: it lives in the
// credential store, never here.
namespace services::keys {

inline constexpr std::string_view GameCredits = "GAME_CREDITS";       ///< Credit balance [int32].
inline constexpr std::string_view CurrentCostume = "CurrentCostume";  ///< Selected costume [index, >= 0].
inline constexpr std::string_view CurrentHair = "CurrentHair";        ///< Selected hair style [index, >= 0].
inline constexpr std::string_view ZombiesKilled = "ZombiesKilled";    ///< Zombies killed over all runs [>= 0].
inline constexpr std::string_view PlayDate = "PlayDate";              ///< Date and time of the last free reward [text].
inline constexpr std::string_view HasRated = "hasRated";              ///< 1 once the rating page was opened.
inline constexpr std::string_view Game1Balance = "game1_balance";     ///< Balance shown as is [int32].
inline constexpr std::string_view Username = "USERNAME";              ///< Last logged-in account name [text].

// The player's settings (PlayerSettings).
inline constexpr std::string_view SettingVolume = "SettingVolume";          ///< Sound level [percent, 0..100].
inline constexpr std::string_view SettingFullScreen = "SettingFullScreen";  ///< 1: the window fills the screen.
inline constexpr std::string_view SettingScreenShake = "SettingScreenShake";   ///< 0: the camera never shakes.
inline constexpr std::string_view SettingFlashes = "SettingFlashes";        ///< 0: no flashes or light pulses.
inline constexpr std::string_view SettingSafePalette = "SettingSafePalette";   ///< 1: the colour-blind-safe palette.

inline constexpr std::string_view LevelPrefix = "Level";
inline constexpr std::string_view CostumePrefix = "Costume";
inline constexpr std::string_view HairPrefix = "Hair";

/// `prefix` followed by `index` in decimal ("Hair" and 12 give "Hair12").
inline std::string itemKey(std::string_view prefix, int index) {
    std::string key(prefix);
    key += std::to_string(index);
    return key;
}

/// Unlock key of a level: present means unlocked [index from 0].
inline std::string levelKey(int index) { return itemKey(LevelPrefix, index); }
/// Unlock key of a costume: present means unlocked [index from 0].
inline std::string costumeKey(int index) { return itemKey(CostumePrefix, index); }
/// Unlock key of a hair style: present means unlocked [index from 0].
inline std::string hairKey(int index) { return itemKey(HairPrefix, index); }

}  // namespace services::keys
