#include "engine/platform/DesktopInput.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <SDL.h>
#include <glm/geometric.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/input/Device.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiInputModule.h"

namespace engine {

namespace {

// The engine numbers keys the way the classic desktop key symbols did: printable keys by their ASCII
// code (which SDL's key codes keep), the rest from 256 up.
struct KeyNumber { SDL_Keycode sdl; int engine; };
constexpr KeyNumber kNamedKeys[] = {
    {SDLK_KP_0, 256}, {SDLK_KP_1, 257}, {SDLK_KP_2, 258}, {SDLK_KP_3, 259}, {SDLK_KP_4, 260},
    {SDLK_KP_5, 261}, {SDLK_KP_6, 262}, {SDLK_KP_7, 263}, {SDLK_KP_8, 264}, {SDLK_KP_9, 265},
    {SDLK_KP_PERIOD, 266}, {SDLK_KP_DIVIDE, 267}, {SDLK_KP_MULTIPLY, 268}, {SDLK_KP_MINUS, 269},
    {SDLK_KP_PLUS, 270}, {SDLK_KP_ENTER, 271}, {SDLK_KP_EQUALS, 272},
    {SDLK_UP, Key::UpArrow}, {SDLK_DOWN, Key::DownArrow}, {SDLK_RIGHT, Key::RightArrow}, {SDLK_LEFT, Key::LeftArrow},
    {SDLK_INSERT, 277}, {SDLK_HOME, 278}, {SDLK_END, 279}, {SDLK_PAGEUP, 280}, {SDLK_PAGEDOWN, 281},
    {SDLK_F1, 282}, {SDLK_F2, 283}, {SDLK_F3, 284}, {SDLK_F4, 285}, {SDLK_F5, 286}, {SDLK_F6, 287},
    {SDLK_F7, 288}, {SDLK_F8, 289}, {SDLK_F9, 290}, {SDLK_F10, 291}, {SDLK_F12, 293},
    {SDLK_NUMLOCKCLEAR, 300}, {SDLK_CAPSLOCK, 301}, {SDLK_SCROLLLOCK, 302}, {SDLK_RSHIFT, 303},
    {SDLK_LSHIFT, 304}, {SDLK_RCTRL, 305}, {SDLK_LCTRL, 306}, {SDLK_RALT, 307}, {SDLK_LALT, 308},
    {SDLK_RGUI, 309}, {SDLK_LGUI, 310},
    // Most PC keyboards call their menu key "Application"; both open the pause screen.
    {SDLK_MENU, Key::Menu}, {SDLK_APPLICATION, Key::Menu},
};

enum Direction { Left, Right, Up, Down, kDirections };

float axisValue(Sint16 raw) { return std::max(-1.0f, static_cast<float>(raw) / 32767.0f); }

constexpr int kMousePointer = 0;   ///< The UI's pointer id for the mouse.
constexpr int kPointerWakePixels = 4;   ///< Mouse travel in one event that counts as the player using it.
constexpr int kMaxWheelNotches = 1;     ///< Notches of one wheel event that count: a fast spin steps once.

// Pad buttons that are engine keys. The d-pad is the remote's arrows (with their double taps), the
// shoulders the weapon-step keys, Start the pause key.
struct PadButton { SDL_GameControllerButton button; int key; };
constexpr PadButton kPadButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, Key::JoystickButton0}, {SDL_CONTROLLER_BUTTON_START, Key::Escape},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::LeftArrow}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::RightArrow},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, Key::UpArrow}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::DownArrow},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Key::Q}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Key::E},
};
constexpr std::size_t kPadButtonCount = sizeof(kPadButtons) / sizeof(kPadButtons[0]);

struct Controller {
    SDL_GameController* handle = nullptr;
    SDL_JoystickID id = -1;
    glm::vec2 stick{0.0f};           ///< Raw left stick, y up [-1..1].
    bool dpad[kDirections] = {};
    bool pressed[kPadButtonCount] = {};   ///< Per entry of kPadButtons: held, to let go if the pad is pulled out.
};

void collectCanvases(GameObject& o, std::vector<Canvas*>& out) {
    if (!o.activeInHierarchy()) return;
    if (Canvas* c = o.getComponent<Canvas>(); c && c->isActiveAndEnabled()) out.push_back(c);
    for (std::size_t i = 0; i < o.transform().childCount(); ++i) collectCanvases(o.transform().child(i)->gameObject(), out);
}

// The mouse as a finger on the UI. Every canvas learns the screen's size first, so that its layout and
// the pointer's canvas position agree whatever the window's size is now.
void routeToUi(DesktopInput::PointerPhase phase, glm::vec2 pixel, glm::vec2 screen) {
    UiInputModule* module = UiInputModule::current();
    Engine* engine = Engine::currentOrNull();
    if (!module || !engine) return;
    std::vector<Canvas*> canvases;
    engine->scenes().forEachScene([&](const Scene& s) {
        for (std::size_t i = 0; i < s.rootCount(); ++i) collectCanvases(*s.root(i), canvases);
    });
    if (canvases.empty()) return;
    for (Canvas* c : canvases) c->setScreenSize(screen);
    // Canvases share their units (the layout is made for one reference resolution), so any converts.
    const glm::vec2 at = canvases.front()->screenToCanvas(pixel);
    switch (phase) {
        case DesktopInput::PointerPhase::Down: module->pointerDown(kMousePointer, at); break;
        case DesktopInput::PointerPhase::Drag: module->pointerMove(kMousePointer, at); break;
        case DesktopInput::PointerPhase::Up: module->pointerUp(kMousePointer, at); break;
    }
}

// The text field being edited, if any: typed text goes there rather than to the game's keys only.
InputField* editedField() {
    EventSystem* es = EventSystem::current();
    if (!es) return nullptr;
    auto* field = dynamic_cast<InputField*>(es->currentSelectable());
    return field && field->isFocused() ? field : nullptr;
}

}  // namespace

struct DesktopInput::Impl {
    Window* window = nullptr;
    bool eventsHeld = false;
    bool controllersHeld = false;
    bool quit = false;
    bool keys[kDirections] = {};     ///< Movement keys held (arrows or WASD).
    std::vector<Controller> controllers;
    glm::vec2 fed{0.0f};             ///< Axes last fed from the devices.
    bool pointerDown = false;

    ~Impl() {
        for (Controller& c : controllers) SDL_GameControllerClose(c.handle);
        if (controllersHeld) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        if (eventsHeld) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    Controller* find(SDL_JoystickID id) {
        for (Controller& c : controllers) if (c.id == id) return &c;
        return nullptr;
    }
};

DesktopInput::DesktopInput(Window& window) : impl_(std::make_unique<Impl>()) {
    impl_->window = &window;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) throw std::runtime_error(std::string("cannot start SDL events: ") + SDL_GetError());
    impl_->eventsHeld = true;
    // A machine without game controller support still plays from the keyboard.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        impl_->controllersHeld = true;
    } else {
        Log::get().warning(std::string("game controllers unavailable: ") + SDL_GetError());
    }
    // Pads plugged in before start arrive as device-added events at the first pump, like later ones.
    SDL_GameControllerEventState(SDL_ENABLE);

    Device& device = Device::get();
    device.setUiMode(SDL_GetNumTouchDevices() == 0 ? UiMode::Television : UiMode::Normal);
    device.resetTelevisionTest();
}

DesktopInput::~DesktopInput() = default;

int DesktopInput::engineKey(int sdlKeycode) {
    if (sdlKeycode > 0 && sdlKeycode < 128) return sdlKeycode;
    for (const KeyNumber& k : kNamedKeys) if (k.sdl == sdlKeycode) return k.engine;
    return 0;
}

glm::vec2 DesktopInput::applyDeadZone(glm::vec2 raw, float deadZone) {
    const float dz = std::clamp(std::isnan(deadZone) ? 0.0f : deadZone, 0.0f, 0.95f);
    const float len = glm::length(raw);
    if (!(len > dz)) return glm::vec2(0.0f);
    // Radial, so a diagonal is not cut to a cross; rescaled, so the edge of the zone reads 0, not dz.
    const float scaled = std::min(1.0f, (len - dz) / (1.0f - dz));
    glm::vec2 v = raw / len * scaled;
    v.x = std::clamp(v.x, -1.0f, 1.0f);
    v.y = std::clamp(v.y, -1.0f, 1.0f);
    return v;
}

bool DesktopInput::quitRequested() const { return impl_->quit; }
std::size_t DesktopInput::controllerCount() const { return impl_->controllers.size(); }
glm::vec2 DesktopInput::deviceAxes() const { return impl_->fed; }

bool DesktopInput::pumpEvents() {
    Impl& m = *impl_;
    Input& input = Input::get();
    const glm::ivec2 windowSize = m.window->size();
    const glm::ivec2 drawable = m.window->drawableSize();
    auto toPixels = [&](int x, int y) {
        const float sx = windowSize.x > 0 ? static_cast<float>(drawable.x) / static_cast<float>(windowSize.x) : 1.0f;
        const float sy = windowSize.y > 0 ? static_cast<float>(drawable.y) / static_cast<float>(windowSize.y) : 1.0f;
        return glm::vec2(static_cast<float>(x) * sx, static_cast<float>(y) * sy);
    };
    auto pointer = [&](PointerPhase phase, glm::vec2 pixel) {
        if (onPointer) onPointer(phase, pixel);
        else routeToUi(phase, pixel, glm::vec2(drawable));
    };
    auto setMoveKey = [&](SDL_Keycode key, bool down) {
        switch (key) {
            case SDLK_LEFT: case SDLK_a: m.keys[Left] = down; break;
            case SDLK_RIGHT: case SDLK_d: m.keys[Right] = down; break;
            case SDLK_UP: case SDLK_w: m.keys[Up] = down; break;
            case SDLK_DOWN: case SDLK_s: m.keys[Down] = down; break;
            default: break;
        }
    };
    bool focusLost = false;

    SDL_Event e;
    if (!feedsGame) {
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) m.quit = true;
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE && e.window.windowID == m.window->id()) m.quit = true;
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && e.key.repeat == 0) m.window->toggleFullscreen();
        }
        return !m.quit;
    }
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                m.quit = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE && e.window.windowID == m.window->id()) m.quit = true;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focusLost = true;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool down = e.type == SDL_KEYDOWN;
                if (e.key.keysym.sym == SDLK_F11) {
                    if (down && e.key.repeat == 0) m.window->toggleFullscreen();
                    break;
                }
                // Backspace repeats while held, as in any text box; the key event itself does not.
                if (down && e.key.keysym.sym == SDLK_BACKSPACE) {
                    if (InputField* field = editedField()) field->backspace();
                }
                if (e.key.repeat != 0) break;   // held keys stay held; repeats are not new presses
                setMoveKey(e.key.keysym.sym, down);
                if (down) input.noteInputKind(InputKind::Keys);
                if (const int code = engineKey(e.key.keysym.sym)) {
                    if (down) input.pressKey(code, KeySource::Keyboard); else input.releaseKey(code, KeySource::Keyboard);
                }
                break;
            }
            case SDL_TEXTINPUT:
                if (InputField* field = editedField()) field->typeText(e.text.text);
                break;
            case SDL_CONTROLLERDEVICEADDED: {
                if (!m.controllersHeld) break;
                SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
                if (!pad) {
                    Log::get().warning(std::string("cannot open game controller: ") + SDL_GetError());
                    break;
                }
                const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                if (m.find(id)) { SDL_GameControllerClose(pad); break; }   // already open
                m.controllers.push_back(Controller{pad, id, glm::vec2(0.0f), {}, {}});
                const char* name = SDL_GameControllerName(pad);
                Log::get().info(std::string("game controller connected: ") + (name ? name : "unnamed"));
                break;
            }
            case SDL_CONTROLLERDEVICEREMOVED: {
                auto it = std::find_if(m.controllers.begin(), m.controllers.end(),
                                       [&](const Controller& c) { return c.id == e.cdevice.which; });
                if (it == m.controllers.end()) break;
                // A pad pulled out mid-press must not leave its buttons held.
                for (std::size_t b = 0; b < kPadButtonCount; ++b) {
                    if (it->pressed[b]) input.releaseKey(kPadButtons[b].key, KeySource::Pad);
                }
                SDL_GameControllerClose(it->handle);
                m.controllers.erase(it);
                Log::get().info("game controller disconnected");
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                Controller* c = m.find(e.caxis.which);
                if (!c) break;
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) c->stick.x = axisValue(e.caxis.value);
                // SDL's y grows downwards; the game's "Vertical" grows upwards.
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) c->stick.y = -axisValue(e.caxis.value);
                // A resting stick's drift past nothing but the dead zone is not the player at the pad.
                if (applyDeadZone(c->stick, deadZone) != glm::vec2(0.0f)) input.noteInputKind(InputKind::Pad);
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                Controller* c = m.find(e.cbutton.which);
                if (!c) break;
                const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
                if (down) input.noteInputKind(InputKind::Pad);
                switch (e.cbutton.button) {
                    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: c->dpad[Left] = down; break;
                    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: c->dpad[Right] = down; break;
                    case SDL_CONTROLLER_BUTTON_DPAD_UP: c->dpad[Up] = down; break;
                    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: c->dpad[Down] = down; break;
                    default: break;
                }
                for (std::size_t b = 0; b < kPadButtonCount; ++b) {
                    if (kPadButtons[b].button != e.cbutton.button) continue;
                    c->pressed[b] = down;
                    if (down) input.pressKey(kPadButtons[b].key, KeySource::Pad);
                    else input.releaseKey(kPadButtons[b].key, KeySource::Pad);
                }
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                // Touch screens also report as a mouse; the real touches are not handled here.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                m.pointerDown = true;
                input.noteInputKind(InputKind::Pointer);
                pointer(PointerPhase::Down, toPixels(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                // A hand reaching for the mouse shows the on-screen controls before the click; a nudge of
                // the desk does not.
                if (m.pointerDown || std::abs(e.motion.xrel) + std::abs(e.motion.yrel) >= kPointerWakePixels) {
                    input.noteInputKind(InputKind::Pointer);
                }
                if (!m.pointerDown) break;
                pointer(PointerPhase::Drag, toPixels(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                const int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                if (y == 0) break;
                // A notch is a tap of the weapon-step key: away from the player steps back (Q), towards
                // steps on (E). Both edges land in the next frame, so every notch is one step.
                const int code = y > 0 ? Key::Q : Key::E;
                for (int notch = 0; notch < std::min(std::abs(y), kMaxWheelNotches); ++notch) {
                    input.pressKey(code, KeySource::Mouse);
                    input.releaseKey(code, KeySource::Mouse);
                }
                break;
            }
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !m.pointerDown) break;
                m.pointerDown = false;
                pointer(PointerPhase::Up, toPixels(e.button.x, e.button.y));
                break;
            default:
                break;
        }
    }

    if (focusLost) {
        std::fill(std::begin(m.keys), std::end(m.keys), false);
        for (Controller& c : m.controllers) {
            c.stick = glm::vec2(0.0f);
            std::fill(std::begin(c.dpad), std::end(c.dpad), false);
            std::fill(std::begin(c.pressed), std::end(c.pressed), false);
        }
        if (m.pointerDown) {
            m.pointerDown = false;
            pointer(PointerPhase::Up, glm::vec2(-1.0f));
        }
        input.releaseAll();   // zeroes the device axes too
        m.fed = glm::vec2(0.0f);
    }

    glm::vec2 axes{0.0f};
    axes.x += (m.keys[Right] ? 1.0f : 0.0f) - (m.keys[Left] ? 1.0f : 0.0f);
    axes.y += (m.keys[Up] ? 1.0f : 0.0f) - (m.keys[Down] ? 1.0f : 0.0f);
    for (const Controller& c : m.controllers) {
        axes += applyDeadZone(c.stick, deadZone);
        axes.x += (c.dpad[Right] ? 1.0f : 0.0f) - (c.dpad[Left] ? 1.0f : 0.0f);
        axes.y += (c.dpad[Up] ? 1.0f : 0.0f) - (c.dpad[Down] ? 1.0f : 0.0f);
    }
    axes = glm::clamp(axes, glm::vec2(-1.0f), glm::vec2(1.0f));
    // Fed on change only: on a touch machine the mouse's on-screen stick shares the stick source, and a
    // keyboard at rest must not keep zeroing it.
    if (axes != m.fed) {
        m.fed = axes;
        input.setAxis("Horizontal", axes.x, AxisSource::Pad);
        input.setAxis("Vertical", axes.y, AxisSource::Pad);
        if (!Device::DoesNotHaveTouch()) {
            input.setAxis("Horizontal", axes.x, AxisSource::Stick);
            input.setAxis("Vertical", axes.y, AxisSource::Stick);
        }
    }

    if (focusLost && onFocusLost) onFocusLost();
    return !m.quit;
}

}  // namespace engine
