#pragma once
// Input: the named axes "Horizontal" and "Vertical", and keys by the engine's key numbers. Devices and
// the console feed it; what they feed takes effect at the start of the next frame, so a key pressed
// between frames is "down this frame" for exactly one frame.
//
// An axis is fed by several sources. The pad (game controllers, remote, keyboard) drives it when the
// device's television test (`Device::DoesNotHaveTouch`) says so, the on-screen stick otherwise; a value
// from the console overrides both until it is cleared, so scripted runs play the same on any device.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

/// Engine key numbers used by the game.
namespace Key {
constexpr int Backspace = 8, Return = 13, Escape = 27, Space = 32, Alpha0 = 48, Alpha1 = 49, Alpha2 = 50,
              Alpha3 = 51, Alpha4 = 52, Alpha5 = 53, Alpha6 = 54, Alpha7 = 55, Alpha8 = 56, A = 97, B = 98,
              D = 100, E = 101, Q = 113, S = 115, W = 119, UpArrow = 273, DownArrow = 274, RightArrow = 275,
              LeftArrow = 276, Menu = 319, JoystickButton0 = 330;
}

/// Who pressed or released a key. One key number can come from several devices (the keyboard's arrows
/// and a pad's d-pad are both the arrow keys); the game tells them apart where they mean different things.
enum class KeySource : int { Console, Keyboard, Pad, Mouse };

/// The kind of device the player used last, for controls that show only for one kind.
enum class InputKind : int { Pointer, Keys, Pad };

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
    /// Who gave the key its last press or release seen so far (the console for a key never fed).
    KeySource keySource(int code) const;
    /// The device kind the player used last; a pointer until a device says otherwise. Immediate.
    InputKind lastInputKind() const { return lastKind_; }
    void noteInputKind(InputKind kind) {
        lastKind_ = kind;
        ++deviceUses_;
    }
    /// How often a device noted its use; a change means the player did something.
    std::uint64_t deviceUses() const { return deviceUses_; }
    /// Whether any key went down this frame, from any source.
    bool anyKeyDown() const { return !down_.empty(); }

    /// Feeds, effective from the next frame. Values are clamped to [-1, 1]; a NaN counts as 0. Without a
    /// source the value comes from the console and overrides the devices.
    void setAxis(std::string_view name, float value, AxisSource source = AxisSource::Console);
    /// Drops a source's feed of an axis (from the next frame); the console's, to hand back to the devices.
    void clearAxis(std::string_view name, AxisSource source = AxisSource::Console);
    void pressKey(int code, KeySource source = KeySource::Console);
    void releaseKey(int code, KeySource source = KeySource::Console);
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
    struct KeyEvent { int code; bool down; KeySource source; };
    struct KeyOrigin { int code; KeySource source; };

    const Axis* findAxis(std::string_view name) const;
    Axis& axis(std::string_view name);
    void queueFeed(std::string_view name, AxisSource source, Feed feed);
    void noteOrigin(int code, KeySource source);

    std::vector<Axis> axes_{Axis("Horizontal"), Axis("Vertical")};
    std::vector<KeyEvent> queue_;
    std::vector<int> held_, down_, up_;
    std::vector<KeyOrigin> origins_;   ///< Per key ever fed, the source of its last edge.
    InputKind lastKind_ = InputKind::Pointer;
    std::uint64_t deviceUses_ = 0;
};

}  // namespace engine
