#pragma once
#include <cstdint>

namespace services {

// The player's own settings, each under a key of its own in the process-wide preference store
// (PreferenceKeys.h): the sound level, full screen, screen shake, flashes and light pulses, and the
// colour-blind-safe palette of beasts and pickups. A missing or out-of-range value reads as its default,
// so an older store or a hand-edited one always gives a playable game.
//
// Reading goes to the store each time; the parts of the game that use a setting read it when they start
// (a level's effects, the camera) or when `revision` says it changed (the window and the sound device).
// Main thread only.
struct PlayerSettings {
    static constexpr int kDefaultVolume = 100;

    int volume = kDefaultVolume;   ///< Sound level [percent, 0..100].
    bool fullScreen = false;       ///< The window fills the screen.
    bool screenShake = true;       ///< The camera shakes at blasts.
    bool flashes = true;           ///< Muzzle and blast flashes, hit flashes and light pulses.
    bool safePalette = false;      ///< Beasts and pickups in colours told apart by every kind of colour vision.

    /// The stored settings, defaults for what is missing or out of range.
    static PlayerSettings load();
    /// Stores every setting; true when all were committed. Counts as a change for `revision`.
    bool save() const;
    /// Grows by one at every `save` in this process, so a reader can tell cheaply whether to read again.
    static std::uint64_t revision();
    /// The sound level as a gain [0, 1].
    float volumeGain() const { return static_cast<float>(volume) / 100.0f; }

    bool operator==(const PlayerSettings&) const = default;
};

}  // namespace services
