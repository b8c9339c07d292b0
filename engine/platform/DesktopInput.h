#pragma once
// The desktop's devices feeding the engine's Input, once a frame before the engine runs it:
//
//   keyboard   arrows or WASD move ("Horizontal" / "Vertical"); every key is also a key event with the
//              engine's number (arrows 273-276, Space 32, Escape 27, B 98, Return 13, Menu 319, letters
//              and digits as their ASCII codes), from the keyboard source, so the game can keep the
//              keyboard's arrows to moving. F11 toggles the window's full screen instead.
//   game pads  SDL game controllers, plugged in or out at any time: the left stick (past a dead zone) and
//              the D-pad move, the D-pad is also the arrow keys (the remote's, with their double taps),
//              the south button is key 330 (the first pad button), the shoulders are Q and E (the
//              weapon steps), Start is Escape; all from the pad source.
//   mouse      stands in for a finger: its left button drives the on-screen stick and buttons, through
//              the current UiInputModule, in canvas units. A wheel notch taps Q (away) or E (towards).
//   text       typed text and Backspace go to the InputField being edited, besides the key events.
//
// Each device notes itself as the last input kind when the player uses it (a key or button down, a stick
// past its dead zone, a click or a mouse move of a few pixels), so on-screen controls can make way.
//
// Keyboard and pads feed the axes as the pad source, which the game reads on a television device. At
// start the device is declared a television when the machine has no touch device; on a machine with one
// the game reads the stick source, so keyboard and pads feed that too and steer on either kind.
//
// Losing the window's focus releases every key and stick (nothing stays held while the player is away)
// and then calls `onFocusLost`. Borrows the window and the current engine; owns the opened controllers.
#include <cstddef>
#include <functional>
#include <memory>

#include <glm/vec2.hpp>

namespace engine {

class Window;

class DesktopInput {
public:
    /// Takes the current engine's Input and Device; decides the device's UI mode (see above).
    explicit DesktopInput(Window& window);
    ~DesktopInput();
    DesktopInput(const DesktopInput&) = delete;
    DesktopInput& operator=(const DesktopInput&) = delete;

    /// Stick tilt ignored around the centre [fraction of full tilt, 0..0.95]; the rest is rescaled so
    /// that a full tilt still reads 1.
    float deadZone = 0.2f;

    /// False: only the window's own events are handled (closing it, F11); keys, pads, pointers, text and
    /// the focus go nowhere, so a replay playing in the window gets no input but its own.
    bool feedsGame = true;

    /// Called when the window loses the keyboard focus, after the input has been released.
    std::function<void()> onFocusLost;

    /// A pointer (the mouse's left button) went down, moved while down, or went up.
    enum class PointerPhase { Down, Drag, Up };
    /// Where pointer events go, in window pixels (origin top-left, y down, back-buffer pixels). Unset,
    /// they go to the UI's input module.
    std::function<void(PointerPhase phase, glm::vec2 pixel)> onPointer;

    /// Takes every event waiting for the application and feeds Input; false once the window has been
    /// asked to close.
    bool pumpEvents();
    bool quitRequested() const;

    /// Game controllers now open.
    std::size_t controllerCount() const;
    /// The axes last fed from keyboard and pads [each -1..1].
    glm::vec2 deviceAxes() const;

    /// The engine's number for an SDL key code; 0 for keys the engine does not number.
    static int engineKey(int sdlKeycode);
    /// The stick value for a raw pair of axes [-1..1 each] past a radial dead zone, rescaled to reach 1.
    static glm::vec2 applyDeadZone(glm::vec2 raw, float deadZone);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
