/*
 * Plays a text script of keyboard, mouse, pad, focus and quit input by frame number. The
 * constructor parses the whole file into steps and sorts them by frame, so a malformed line throws
 * before anything is played. `inject` then moves a cursor through the steps and hands the due ones
 * to SDL, where `DesktopInput::pumpEvents` meets them like input from real devices; it therefore
 * has to run before that frame's events are pumped. Pad steps change the state of a virtual
 * joystick, while the others are pushed as ready-made SDL events. The cursor only moves forward,
 * so one object plays its script once.
 */
#include "engine/platform/InputScript.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <SDL.h>

#include "engine/platform/Window.h"
#include "engine/core/Text.h"

namespace engine {

namespace {

enum class Kind { KeyDown, KeyUp, Text, PadAttach, PadDetach, PadAxis, PadDown, PadUp, MouseDown, MouseMove, MouseUp, MouseWheel,
                  FocusLost, FocusGained, Quit };

// One parsed line. Which fields count depends on `kind`; a wheel step keeps its signed notch count
// in `y`.
struct Step {
    std::uint64_t frame = 0;
    Kind kind = Kind::Quit;
    int code = 0;          ///< Key code, controller axis or button.
    float value = 0.0f;    ///< Axis value [-1..1].
    std::string text;      ///< Typed text (UTF-8).
    int x = 0, y = 0;      ///< Pointer position [window coordinates].
};

// The script's words. A new command needs an entry here, a case in the constructor if it takes
// arguments, and a case in `inject`.
struct Command { const char* name; Kind kind; };
constexpr Command kCommands[] = {
    {"key-down", Kind::KeyDown}, {"key-up", Kind::KeyUp}, {"text", Kind::Text}, {"pad-attach", Kind::PadAttach},
    {"pad-detach", Kind::PadDetach}, {"pad-axis", Kind::PadAxis}, {"pad-down", Kind::PadDown},
    {"pad-up", Kind::PadUp}, {"mouse-down", Kind::MouseDown}, {"mouse-move", Kind::MouseMove},
    {"mouse-up", Kind::MouseUp}, {"mouse-wheel", Kind::MouseWheel}, {"focus-lost", Kind::FocusLost}, {"focus-gained", Kind::FocusGained},
    {"quit", Kind::Quit},
};

}  // namespace

struct InputScript::Impl {
    std::vector<Step> steps;
    // Index of the first step not yet injected; everything before it has been played.
    std::size_t next = 0;
    // Set only once the subsystems have started. A parse fault later in the constructor still
    // destroys `impl_`, which then gives them back.
    bool sdlHeld = false;
    SDL_Joystick* pad = nullptr;
    SDL_JoystickID padId = -1;
    // Last scripted pointer position, from which a mouse-move works out its relative travel. It
    // starts at 0,0.
    int lastX = 0, lastY = 0;

    ~Impl() {
        // The pad goes first: closing and detaching it needs the joystick subsystem still running.
        detachPad();
        if (sdlHeld) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
    }

    // Does nothing when a pad is attached already, so a script drives at most one pad at a time
    // and pad steps may call this freely.
    void attachPad() {
        if (pad) return;
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        // With every axis and button declared, joystick axis i is controller axis i (buttons alike).
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1u;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1u;
        desc.name = "Horde recorded pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) throw std::runtime_error(std::string("cannot attach the virtual game controller: ") + SDL_GetError());
        pad = SDL_JoystickOpen(index);
        if (!pad) throw std::runtime_error(std::string("cannot open the virtual game controller: ") + SDL_GetError());
        padId = SDL_JoystickInstanceID(pad);
    }

    void detachPad() {
        if (!pad) return;
        SDL_JoystickClose(pad);
        pad = nullptr;
        // Device indexes shift as pads come and go; the instance id names ours.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            // Detaching renumbers the devices, so the loop must stop here.
            if (SDL_JoystickGetDeviceInstanceID(i) == padId) { SDL_JoystickDetachVirtual(i); break; }
        }
        padId = -1;
    }
};

InputScript::InputScript(const std::filesystem::path& file) : impl_(std::make_unique<Impl>()) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file.string() + ": cannot read the input script");
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        throw std::runtime_error(file.string() + ": cannot start SDL input: " + SDL_GetError());
    }
    impl_->sdlHeld = true;

    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // A comment may start anywhere in a line, so typed text cannot contain a '#'.
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string frameText, command;
        // Blank and comment-only lines still count in `lineNo`, which keeps the fault messages
        // true to the file.
        if (!(words >> frameText)) continue;
        auto fault = [&](const std::string& why) {
            return std::runtime_error(file.string() + ":" + std::to_string(lineNo) + ": " + why);
        };
        Step step;
        try {
            std::size_t used = 0;
            // `stoull` accepts a minus sign and wraps: "-1" would become the largest frame number
            // and the step would never come due.
            if (frameText.empty() || frameText[0] == '-') throw std::invalid_argument("negative");
            step.frame = std::stoull(frameText, &used);
            // `stoull` stops at the first non-digit: "12x" uses 2 of 3 characters and is refused.
            // The catch below gives this, a non-number and an overflow the same message.
            if (used != frameText.size()) throw std::invalid_argument("trailing");
        } catch (const std::exception&) {
            throw fault("expected a frame number [>= 0], got \"" + frameText + "\"");
        }
        if (!(words >> command)) throw fault("a frame number without a command");
        const Command* found = nullptr;
        for (const Command& c : kCommands) if (command == c.name) found = &c;
        if (!found) throw fault("unknown command \"" + command + "\"");
        step.kind = found->kind;

        std::string arg;
        // Leaves the word in `arg` as well, where the range checks below quote it in their
        // messages.
        auto word = [&](const char* what) {
            if (!(words >> arg)) throw fault(command + " needs " + what);
            return arg;
        };
        auto number = [&](const char* what) {
            const std::string text = word(what);
            float v = 0.0f;
            if (!parseNumber(text, v)) throw fault(std::string("expected ") + what + ", got " + inQuotes(text));
            return v;
        };
        switch (step.kind) {
            case Kind::KeyDown:
            case Kind::KeyUp: {
                const std::string name = word("a key name");
                // Arguments are split at white space, so only one-word key names can be given:
                // "Left Shift" would read as the Left arrow and then fail on the extra "Shift".
                step.code = SDL_GetKeyFromName(name.c_str());
                if (step.code == SDLK_UNKNOWN) throw fault("unknown key \"" + name + "\"");
                break;
            }
            case Kind::Text:
                step.text = word("the text typed");
                break;
            case Kind::PadAxis: {
                const std::string name = word("an axis name");
                step.code = SDL_GameControllerGetAxisFromString(name.c_str());
                if (step.code == SDL_CONTROLLER_AXIS_INVALID) throw fault("unknown controller axis \"" + name + "\"");
                step.value = number("an axis value [-1..1]");
                if (step.value < -1.0f || step.value > 1.0f) throw fault("axis value out of [-1..1]: " + arg);
                break;
            }
            case Kind::PadDown:
            case Kind::PadUp: {
                const std::string name = word("a button name");
                step.code = SDL_GameControllerGetButtonFromString(name.c_str());
                if (step.code == SDL_CONTROLLER_BUTTON_INVALID) throw fault("unknown controller button \"" + name + "\"");
                break;
            }
            case Kind::MouseDown:
            case Kind::MouseMove:
            case Kind::MouseUp:
                step.x = static_cast<int>(std::lround(number("an x position")));
                step.y = static_cast<int>(std::lround(number("a y position")));
                break;
            case Kind::MouseWheel: {
                const float notches = number("a number of notches");
                step.y = static_cast<int>(std::lround(notches));
                // Rounding must change nothing: 2.4 rounds to 2 and 0.3 to 0, so both are refused,
                // while -1 passes.
                if (step.y == 0 || static_cast<float>(step.y) != notches) throw fault("expected whole notches other than 0, got " + arg);
                break;
            }
            default:
                break;
        }
        // Also catches arguments given to commands that take none, such as quit.
        if (words >> arg) throw fault("unexpected \"" + arg + "\" after " + command);
        impl_->steps.push_back(step);
    }
    // Lines may be in any frame order. The sort is stable so that a key-down and key-up on the
    // same frame stay in file order.
    std::stable_sort(impl_->steps.begin(), impl_->steps.end(),
                     [](const Step& a, const Step& b) { return a.frame < b.frame; });
}

InputScript::~InputScript() = default;

// Frames needed to reach the last step, counting from 0: a last step on frame 120 gives 121.
std::uint64_t InputScript::length() const { return impl_->steps.empty() ? 0 : impl_->steps.back().frame + 1; }
std::size_t InputScript::eventCount() const { return impl_->steps.size(); }

void InputScript::inject(std::uint64_t frame, const Window& window) {
    Impl& m = *impl_;
    const Uint32 windowId = window.id();
    // Steps of frames that were passed over are caught up here, not dropped.
    while (m.next < m.steps.size() && m.steps[m.next].frame <= frame) {
        const Step& s = m.steps[m.next++];
        SDL_Event e;
        // The zeroed fields matter to `pumpEvents`: `repeat` 0 makes a key a fresh press, and
        // `which` 0 is not the touch mouse it ignores.
        SDL_zero(e);
        e.common.timestamp = SDL_GetTicks();
        switch (s.kind) {
            case Kind::KeyDown:
            case Kind::KeyUp:
                e.type = s.kind == Kind::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.windowID = windowId;
                e.key.state = s.kind == Kind::KeyDown ? SDL_PRESSED : SDL_RELEASED;
                e.key.keysym.sym = s.code;
                e.key.keysym.scancode = SDL_GetScancodeFromKey(s.code);
                SDL_PushEvent(&e);
                break;
            case Kind::Text: {
                // An event carries at most 31 bytes; longer text goes in pieces cut between characters.
                std::size_t at = 0;
                while (at < s.text.size()) {
                    // One byte stays free for the terminating zero, which the zeroed event
                    // supplies.
                    std::size_t n = std::min<std::size_t>(sizeof(e.text.text) - 1, s.text.size() - at);
                    // The loop below backs up while the next piece would begin with a UTF-8
                    // continuation byte (10xxxxxx). With 30 ASCII letters and a two-byte
                    // character, `n` goes from 31 to 30 and the character moves whole into the
                    // next event.
                    const std::size_t most = n;
                    while (n > 0 && at + n < s.text.size() && (static_cast<unsigned char>(s.text[at + n]) & 0xC0) == 0x80) --n;
                    if (n == 0) n = most;   // not UTF-8: cut anywhere rather than stall
                    SDL_Event t;
                    SDL_zero(t);
                    t.type = SDL_TEXTINPUT;
                    t.text.timestamp = SDL_GetTicks();
                    t.text.windowID = windowId;
                    std::copy_n(s.text.data() + at, n, t.text.text);
                    SDL_PushEvent(&t);
                    at += n;
                }
                break;
            }
            case Kind::PadAttach:
                m.attachPad();
                break;
            case Kind::PadDetach:
                m.detachPad();
                break;
            case Kind::PadAxis:
                if (!m.pad) m.attachPad();
                // -0.5 becomes -16384. SDL reports the pad's state at its next joystick update, so
                // of several values set on one frame only the last is seen; likewise a button's
                // down and up need separate frames.
                SDL_JoystickSetVirtualAxis(m.pad, s.code, static_cast<Sint16>(std::lround(s.value * 32767.0f)));
                break;
            case Kind::PadDown:
            case Kind::PadUp:
                if (!m.pad) m.attachPad();
                SDL_JoystickSetVirtualButton(m.pad, s.code, s.kind == Kind::PadDown ? SDL_PRESSED : SDL_RELEASED);
                break;
            case Kind::MouseDown:
            case Kind::MouseUp:
                e.type = s.kind == Kind::MouseDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                e.button.windowID = windowId;
                e.button.button = SDL_BUTTON_LEFT;
                e.button.state = s.kind == Kind::MouseDown ? SDL_PRESSED : SDL_RELEASED;
                e.button.clicks = 1;
                e.button.x = s.x;
                e.button.y = s.y;
                // Clicks move the reference point too: after a mouse-up at 100,100, a move to
                // 103,100 travels 3, below the 4 pixels that `pumpEvents` counts as using the
                // mouse.
                m.lastX = s.x;
                m.lastY = s.y;
                SDL_PushEvent(&e);
                break;
            case Kind::MouseMove:
                e.type = SDL_MOUSEMOTION;
                e.motion.windowID = windowId;
                e.motion.state = SDL_BUTTON_LMASK;
                e.motion.x = s.x;
                e.motion.y = s.y;
                e.motion.xrel = s.x - m.lastX;
                e.motion.yrel = s.y - m.lastY;
                m.lastX = s.x;
                m.lastY = s.y;
                SDL_PushEvent(&e);
                break;
            case Kind::MouseWheel:
                e.type = SDL_MOUSEWHEEL;
                e.wheel.windowID = windowId;
                // Positive is away from the player. `pumpEvents` makes at most one step of each
                // wheel event, so several steps need several mouse-wheel lines.
                e.wheel.y = s.y;
                e.wheel.preciseY = static_cast<float>(s.y);
                e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
                SDL_PushEvent(&e);
                break;
            case Kind::FocusLost:
            case Kind::FocusGained:
                e.type = SDL_WINDOWEVENT;
                e.window.windowID = windowId;
                e.window.event = s.kind == Kind::FocusLost ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED;
                SDL_PushEvent(&e);
                break;
            case Kind::Quit:
                e.type = SDL_QUIT;
                SDL_PushEvent(&e);
                break;
        }
    }
}

}  // namespace engine
