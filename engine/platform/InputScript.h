#pragma once
// Recorded play: device events put into the window's event queue at given frames, so that the whole
// path from SDL's events through DesktopInput to the game runs as with a player at the keys. A script is
// a text file, one event a line, '#' starting a comment:
//
//   FRAME key-down KEY            KEY by SDL's key names: Right, Left, Up, Down, Space, Escape, B, Return
//   FRAME key-up KEY
//   FRAME pad-attach              plugs in a virtual game controller (one at a time)
//   FRAME pad-detach
//   FRAME pad-axis AXIS VALUE     AXIS by SDL's controller names (leftx, lefty, ...), VALUE [-1..1],
//                                 y down as SDL counts it
//   FRAME pad-down BUTTON         BUTTON by SDL's controller names (a, b, start, dpleft, ...)
//   FRAME pad-up BUTTON
//   FRAME text WORD               typed text (UTF-8, no spaces), as a keyboard's text input
//   FRAME mouse-down X Y          X, Y in window coordinates (origin top-left)
//   FRAME mouse-move X Y
//   FRAME mouse-up X Y
//   FRAME mouse-wheel NOTCHES     the wheel turned whole NOTCHES, > 0 away from the player
//   FRAME focus-lost              the window loses (or gains) the keyboard focus
//   FRAME focus-gained
//   FRAME quit                    the window is asked to close
//
// FRAME counts the loop's frames from 0; an event at frame N is seen by the game in frame N. Lines run in
// frame order (a stable sort keeps the file's order within one frame). Owns the virtual controller.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Window;

class InputScript {
public:
    /// Reads and checks the whole script; throws std::runtime_error naming the file and line of the first
    /// fault (an unknown command, key, axis or button, a bad number).
    explicit InputScript(const std::filesystem::path& file);
    ~InputScript();
    InputScript(const InputScript&) = delete;
    InputScript& operator=(const InputScript&) = delete;

    /// Puts the events of `frame` into the event queue of `window`; throws std::runtime_error when the
    /// virtual controller cannot be attached.
    void inject(std::uint64_t frame, const Window& window);

    /// The frame after the script's last event; 0 for an empty script.
    std::uint64_t length() const;
    std::size_t eventCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
