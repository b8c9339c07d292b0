#pragma once
// Input: the named axes "Horizontal" and "Vertical", and keys by the engine's key numbers. Devices and
// the console feed it; what they feed takes effect at the start of the next frame, so a key pressed
// between frames is "down this frame" for exactly one frame.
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

class Input : public EngineSystem {
public:
    static Input& get();

    float getAxis(std::string_view name) const;          ///< [-1, 1]; 0 for an unknown axis.
    bool getKey(int code) const;                         ///< Held this frame.
    bool getKeyDown(int code) const;                     ///< Went down this frame.
    bool getKeyUp(int code) const;                       ///< Went up this frame.

    /// Feeds, effective from the next frame.
    void setAxis(std::string_view name, float value);
    void pressKey(int code);
    void releaseKey(int code);

    void beginFrame() override;

private:
    struct Axis { std::string name; float value = 0.0f; float queued = 0.0f; bool hasQueued = false; };
    struct KeyEvent { int code; bool down; };
    std::vector<Axis> axes_{{"Horizontal"}, {"Vertical"}};
    std::vector<KeyEvent> queue_;
    std::vector<int> held_, down_, up_;
};

}  // namespace engine
