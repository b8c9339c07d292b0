#pragma once
// Input: the named axes "Horizontal" and "Vertical", and keys by the engine's key numbers. Devices and
// the console feed it; what they feed takes effect at the start of the next frame, so a key pressed
// between frames is "down this frame" for exactly one frame.
//
// An axis is fed by several sources. The pad (game controllers, remote, keyboard) drives it when the
// device's television test (`Device::DoesNotHaveTouch`) says so, the on-screen stick otherwise; a value
// from the console overrides both until it is cleared, so scripted runs play the same on any device.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

/// Engine key numbers used by the game.
namespace Key {
constexpr int Backspace = 8, Return = 13, Escape = 27, Space = 32, Alpha0 = 48, A = 97, B = 98, D = 100,
              S = 115, W = 119, UpArrow = 273, DownArrow = 274, RightArrow = 275, LeftArrow = 276,
              Menu = 319, JoystickButton0 = 330;
}

/// Who fed an axis value.
enum class AxisSource : int { Pad, Stick, Console };

class Input : public EngineSystem {
public:
    static Input& get();

    float getAxis(std::string_view name) const;          ///< [-1, 1]; 0 for an unknown axis.
    /// The value one source last fed, whether or not it is the one in force [-1, 1].
    float getAxis(std::string_view name, AxisSource source) const;
    bool getKey(int code) const;                         ///< Held this frame.
    bool getKeyDown(int code) const;                     ///< Went down this frame.
    bool getKeyUp(int code) const;                       ///< Went up this frame.

    /// Feeds, effective from the next frame. Values are clamped to [-1, 1]; a NaN counts as 0. Without a
    /// source the value comes from the console and overrides the devices.
    void setAxis(std::string_view name, float value, AxisSource source = AxisSource::Console);
    /// Drops a source's feed of an axis (from the next frame); the console's, to hand back to the devices.
    void clearAxis(std::string_view name, AxisSource source = AxisSource::Console);
    void pressKey(int code);
    void releaseKey(int code);
    /// Releases every held key and zeroes the device axes (the window lost focus), from the next frame.
    void releaseAll();

    void beginFrame() override;

private:
    static constexpr int kSources = 3;
    struct Feed { float value = 0.0f; bool fed = false; };
    struct Axis {
        explicit Axis(std::string n) : name(std::move(n)) {}
        std::string name;
        Feed current[kSources];
        Feed queued[kSources];
        bool hasQueued[kSources] = {false, false, false};
    };
    struct KeyEvent { int code; bool down; };

    const Axis* findAxis(std::string_view name) const;
    Axis& axis(std::string_view name);
    void queueFeed(std::string_view name, AxisSource source, Feed feed);

    std::vector<Axis> axes_{Axis("Horizontal"), Axis("Vertical")};
    std::vector<KeyEvent> queue_;
    std::vector<int> held_, down_, up_;
};

}  // namespace engine
