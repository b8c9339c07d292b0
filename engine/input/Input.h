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

/// What happened to a pointer (mouse or touch) the platform handed to the UI.
enum class PointerPhase : int { Down, Move, Up };

/// One frame's input as the input layer took it at the frame's start: what a recording keeps, and what
/// fed back in the same order gives the same frame.
struct InputFrame {
    struct Key { int code; bool down; KeySource source; };
    /// A feed that changes what a source holds for an axis (feeds that change nothing are left out).
    struct AxisFeed { std::string_view axis; AxisSource source; bool fed; float value; };
    /// Fed at once rather than at the frame's start, in the order they came: pointers (to the UI) and
    /// notes of the device kind used.
    struct Immediate {
        enum class Kind : int { Pointer, InputKind } kind;
        PointerPhase phase;
        int pointer;
        float x, y;          ///< [canvas units]
        engine::InputKind inputKind;
    };
    float length = 0.0f;                   ///< The frame's real length [s].
    std::vector<Key> keys;
    std::vector<AxisFeed> axes;
    std::vector<Immediate> immediates;
};

/// Takes every frame's input (a recorder).
class InputTap {
public:
    virtual ~InputTap() = default;
    virtual void inputFrame(const InputFrame& frame) = 0;
};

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
        if (tap_) immediates_.push_back({InputFrame::Immediate::Kind::InputKind, PointerPhase::Down, 0, 0.0f, 0.0f, kind});
    }
    /// The UI notes each pointer event the platform hands it, for the tap; it changes nothing here.
    void notePointer(PointerPhase phase, int pointer, float x, float y) {
        if (tap_) immediates_.push_back({InputFrame::Immediate::Kind::Pointer, phase, pointer, x, y, lastKind_});
    }

    /// Hands every frame's input to `tap` from the next frame start on (borrowed; null to stop).
    void setTap(InputTap* tap) {
        tap_ = tap;
        immediates_.clear();
    }

    /// What the input holds between frames: held keys, the keys' last sources, the axes' feeds in force,
    /// the device kind. A replayed level starts from the state the recorded one started from.
    struct State {
        struct Feed { std::string axis; AxisSource source; float value; };
        std::vector<int> held;
        std::vector<int> down, up;   ///< The edges of the frame in which the state is taken.
        std::vector<std::pair<int, KeySource>> origins;
        std::vector<Feed> feeds;
        InputKind lastKind = InputKind::Pointer;
        std::uint64_t deviceUses = 0;
    };
    State state() const;
    /// Puts `state` in force at once, dropping whatever was queued.
    void restore(const State& state);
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
    InputTap* tap_ = nullptr;
    InputFrame frame_;                                      ///< Handed to the tap; kept to reuse its storage.
    std::vector<InputFrame::Immediate> immediates_;         ///< Since the last frame start, for the tap.
};

}  // namespace engine
