// The desktop's devices end to end inside one process: events go into SDL's queue through a recorded
// input script (keys, a virtual game controller, the mouse, focus), DesktopInput takes them, and the
// engine's Input shows what the game would see. SDL's offscreen video driver needs no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/input/Device.h"
#include "engine/input/Input.h"
#include "engine/platform/DesktopInput.h"
#include "engine/platform/InputScript.h"
#include "engine/platform/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/OnScreenStick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiInputModule.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "tests/support/TempFolder.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The fixture builds a fresh Engine, Window and DesktopInput for each test. A test calls script()
// to load its events and runTo() to advance, then reads the state as the last frame left it. Later
// runTo() calls carry on from there. A second script() restarts the frame count only, so keys,
// pads and mouse position stay as the first script left them.
class DesktopInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Overwrite 0 keeps a driver already set in the environment, so a run can still be watched
        // on a real display. The background-events setting below uses 1 because the pad tests
        // depend on it. All of them are set before the engine and window exist, since SDL reads
        // its driver choice when a subsystem starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // SDL drops pad events while no window has the focus, and an offscreen window never gets it.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        engine_ = std::make_unique<Engine>();
        Device::get().setModelName("PC");   // the machine's own name must not make it a television
        Window::Options o;
        o.width = 320;
        o.height = 240;
        window_ = std::make_unique<Window>(o);
        input_ = std::make_unique<DesktopInput>(*window_);
    }
    // Tears down in reverse order of SetUp: DesktopInput was built on the window, so it goes
    // before the window does.
    void TearDown() override {
        script_.reset();
        input_.reset();
        window_.reset();
        engine_.reset();
    }

    /// Loads `text` as the input script; frames then run through `runTo`.
    void script(const std::string& text) {
        const fs::path file = dir_ / "input.txt";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before InputScript opens the same file.
        std::ofstream(file) << text;
        script_ = std::make_unique<InputScript>(file);
        // Frame numbers in a script count from the moment it is loaded, not from the start of the
        // test.
        frame_ = 0;
    }
    /// Runs frames up to and including `last`: script events, the devices, one engine frame each.
    void runTo(std::uint64_t last) {
        // Continues from the first frame not yet run: after runTo(2), runTo(4) runs frames 3 and
        // 4. A `last` that has already been passed runs nothing.
        for (; frame_ <= last; ++frame_) {
            // The order matters: events must be in SDL's queue before the pump takes them, and the
            // pump must run before the engine frame for that same frame to show them. This is why
            // a test can check getKeyDown right after runTo(n) for an event at frame n.
            script_->inject(frame_, *window_);
            // A fatal assertion leaves only runTo, not the calling test, and the frame counter
            // stays on the frame that failed. A script containing quit therefore cannot be run
            // through here past that event.
            ASSERT_TRUE(input_->pumpEvents());
            engine_->frame(1.0f / 60.0f);
        }
    }
    // Reads the axis with no source named, as the game does, so the result depends on the UI mode:
    // the pad source on a television, the stick source on a touch machine.
    float axis(const char* name) const { return Input::get().getAxis(name); }

    testsupport::TempFolder dir_{"horde-desktop-input"};
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<DesktopInput> input_;
    std::unique_ptr<InputScript> script_;
    // The next frame to run, not the last one run.
    std::uint64_t frame_ = 0;
};

// With no touch screen the device counts as a television, and keyboard steering must then land in
// the pad source. Right and Up together give 1 on both axes, so a keyboard diagonal is not
// shortened to the unit circle.
TEST_F(DesktopInputTest, NoTouchDeviceMakesATelevisionThatReadsThePadSource) {
    EXPECT_EQ(Device::get().uiMode(), UiMode::Television);
    EXPECT_TRUE(Device::DoesNotHaveTouch());
    script("0 key-down Right\n0 key-down Up\n");
    runTo(0);
    EXPECT_EQ(Input::get().getAxis("Horizontal", AxisSource::Pad), 1.0f);
    EXPECT_EQ(axis("Horizontal"), 1.0f) << "the game reads the pad source on a television";
    EXPECT_EQ(axis("Vertical"), 1.0f);
}

// Each case is a full cycle of press at frame 0, hold at frame 1 and release at frame 2. It ends
// with nothing held, so the next case can load its script into the same engine. The numbers are
// written out rather than taken from Key, which pins the numbering itself.
TEST_F(DesktopInputTest, MovementKeysSteerAndReportTheirKeyNumbers) {
    struct Case { const char* key; int code; float h, v; };
    const Case cases[] = {
        {"Left", 276, -1, 0}, {"Right", 275, 1, 0}, {"Up", 273, 0, 1}, {"Down", 274, 0, -1},
        {"A", 97, -1, 0}, {"D", 100, 1, 0}, {"W", 119, 0, 1}, {"S", 115, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        script(std::string("0 key-down ") + c.key + "\n2 key-up " + c.key + "\n");
        runTo(0);
        EXPECT_TRUE(Input::get().getKeyDown(c.code));
        EXPECT_EQ(axis("Horizontal"), c.h);
        EXPECT_EQ(axis("Vertical"), c.v);
        runTo(1);
        EXPECT_TRUE(Input::get().getKey(c.code)) << "held between press and release";
        EXPECT_FALSE(Input::get().getKeyDown(c.code));
        runTo(2);
        EXPECT_TRUE(Input::get().getKeyUp(c.code));
        EXPECT_EQ(axis("Horizontal"), 0.0f);
        EXPECT_EQ(axis("Vertical"), 0.0f);
    }
}

// Held keys add up instead of the last one winning: Left (-1) and D (+1) give 0, and letting go of
// Left leaves D's +1 without a new press. Arrow keys and letter keys share the same sum.
TEST_F(DesktopInputTest, OpposingKeysCancelAndDiagonalsCombine) {
    script("0 key-down Left\n0 key-down D\n1 key-down W\n2 key-up Left\n");
    runTo(0);
    EXPECT_EQ(axis("Horizontal"), 0.0f) << "left arrow and D at once";
    runTo(1);
    EXPECT_EQ(axis("Vertical"), 1.0f);
    runTo(2);
    EXPECT_EQ(axis("Horizontal"), 1.0f);
    EXPECT_EQ(axis("Vertical"), 1.0f);
}

// Two different SDL keys, Application and Menu, must both arrive as Key::Menu. The release at
// frame 1 leaves the input empty for the next entry.
TEST_F(DesktopInputTest, GameKeysArriveWithTheEngineNumbers) {
    // The controls of the HUD and the menus, by SDL's key names.
    const std::pair<const char*, int> keys[] = {
        {"Space", Key::Space}, {"Escape", Key::Escape}, {"B", Key::B}, {"Return", Key::Return},
        {"Application", Key::Menu}, {"Menu", Key::Menu}, {"Backspace", Key::Backspace}, {"0", Key::Alpha0},
    };
    for (const auto& [name, code] : keys) {
        SCOPED_TRACE(name);
        script(std::string("0 key-down ") + name + "\n1 key-up " + name + "\n");
        runTo(0);
        EXPECT_TRUE(Input::get().getKeyDown(code));
        runTo(1);
        EXPECT_TRUE(Input::get().getKeyUp(code));
        EXPECT_EQ(axis("Horizontal"), 0.0f) << "no movement from a non-movement key";
    }
}

// engineKey is a static function, so this needs neither window nor engine. A result of 0 means the
// game gets no key. Function keys run in sequence: scancode 58 gives 282 and 69 gives 293, so F11
// at 68 would be 292 but is held back as 0.
TEST(DesktopKeyNumbers, SdlKeyCodesMapToTheEngineNumbering) {
    // SDL key codes: printable keys are their ASCII code, the rest carry bit 30 with the scancode.
    const std::pair<int, int> cases[] = {
        {'a', 97}, {'z', 122}, {'0', 48}, {' ', 32}, {27, 27}, {13, 13}, {8, 8}, {127, 127},
        {(1 << 30) | 82, 273},   // up
        {(1 << 30) | 81, 274},   // down
        {(1 << 30) | 79, 275},   // right
        {(1 << 30) | 80, 276},   // left
        {(1 << 30) | 101, 319},  // application (the PC menu key)
        {(1 << 30) | 118, 319},  // menu
        {(1 << 30) | 58, 282},   // F1
        {(1 << 30) | 69, 293},   // F12
        {(1 << 30) | 68, 0},     // F11 is the window's, not the game's
        {(1 << 30) | 225, 304},  // left shift
        {(1 << 30) | 999, 0},
        {0, 0},
    };
    for (const auto& [sdl, expected] : cases) {
        SCOPED_TRACE(sdl);
        EXPECT_EQ(DesktopInput::engineKey(sdl), expected);
    }
}

// Press and release fall in the same frame, so a toggle must come from the events themselves and
// not from a key seen held across frames. Each pair flips the mode once: on at frame 0, off again
// at frame 2.
TEST_F(DesktopInputTest, F11TogglesFullScreenAndIsNoGameKey) {
    ASSERT_FALSE(window_->isFullscreen());
    script("0 key-down F11\n0 key-up F11\n2 key-down F11\n2 key-up F11\n");
    runTo(0);
    EXPECT_TRUE(window_->isFullscreen());
    // 292 is the number F11 would have in the sequence where F1 is 282 and F12 is 293.
    EXPECT_FALSE(Input::get().getKeyDown(292)) << "F11 has no engine key event";
    runTo(2);
    EXPECT_FALSE(window_->isFullscreen());
}

TEST_F(DesktopInputTest, GameControllerPluggedInSteersAndPresses) {
    // The stick stays pushed up from frame 3 to frame 10, while the buttons are tested. The
    // D-pad's -1 at frame 8 therefore has to reach Horizontal while the stick is already giving
    // Vertical.
    script("0 pad-attach\n"
           "2 pad-axis leftx 1\n"
           "3 pad-axis leftx 0\n3 pad-axis lefty -1\n"
           "4 pad-down a\n5 pad-up a\n"
           "6 pad-down start\n7 pad-up start\n"
           "8 pad-down dpleft\n9 pad-up dpleft\n"
           "10 pad-axis lefty 0\n");
    runTo(1);
    EXPECT_EQ(input_->controllerCount(), 1u) << "hot-plugged while running";
    runTo(2);
    EXPECT_EQ(axis("Horizontal"), 1.0f);
    runTo(3);
    EXPECT_EQ(axis("Horizontal"), 0.0f);
    EXPECT_EQ(axis("Vertical"), 1.0f) << "the stick pushed away from the player (SDL's y up) is +Vertical";
    runTo(4);
    EXPECT_TRUE(Input::get().getKeyDown(Key::JoystickButton0));
    runTo(5);
    EXPECT_TRUE(Input::get().getKeyUp(Key::JoystickButton0));
    runTo(6);
    EXPECT_TRUE(Input::get().getKeyDown(Key::Escape)) << "Start pauses like Escape";
    runTo(8);
    EXPECT_TRUE(Input::get().getKeyDown(Key::LeftArrow)) << "the D-pad is the arrows (weapon change)";
    EXPECT_EQ(axis("Horizontal"), -1.0f);
    // By now the D-pad was released at frame 9 and the stick centred at frame 10, so both axes
    // must be back at rest.
    runTo(10);
    EXPECT_EQ(axis("Horizontal"), 0.0f);
    EXPECT_EQ(axis("Vertical"), 0.0f);
}

// The expected values put the zone at 0.2. Tilts of 0.15 and -0.19 fall inside it and read exactly
// 0, while 0.6 becomes (0.6 - 0.2) / 0.8 = 0.5. Rescaling makes the output start from 0 at the
// edge of the zone instead of jumping to 0.2.
TEST_F(DesktopInputTest, StickInsideTheDeadZoneIsStillAndAHalfTiltIsRescaled) {
    script("0 pad-attach\n1 pad-axis leftx 0.15\n2 pad-axis leftx 0.6\n3 pad-axis leftx -0.19\n");
    runTo(1);
    EXPECT_EQ(axis("Horizontal"), 0.0f);
    runTo(2);
    // A tolerance is needed here because SDL carries an axis as a 16-bit integer, so 0.6 does not
    // come through exactly.
    EXPECT_NEAR(axis("Horizontal"), (0.6f - 0.2f) / 0.8f, 1e-3f);
    runTo(3);
    EXPECT_EQ(axis("Horizontal"), 0.0f);
}

// The zone is measured on the length of the tilt, not on each axis. For (0.15, 0.15) the length is
// about 0.212, so (0.212 - 0.2) / 0.8 gives about 0.015 along the diagonal, or 0.0107 per axis,
// within the tolerance of the 0.0106 listed. A per-axis zone would have read 0. The corner (-1,
// -1) has length 1.414, is cut to 1 and gives 0.7071 per axis.
TEST(DesktopDeadZone, RadialAndRescaled) {
    struct Case { glm::vec2 raw; float zone; glm::vec2 expected; };
    const Case cases[] = {
        {{0.0f, 0.0f}, 0.2f, {0.0f, 0.0f}},
        {{0.2f, 0.0f}, 0.2f, {0.0f, 0.0f}},            // the edge of the zone reads 0
        {{1.0f, 0.0f}, 0.2f, {1.0f, 0.0f}},            // a full tilt still reads 1
        {{0.6f, 0.0f}, 0.2f, {0.5f, 0.0f}},
        {{0.15f, 0.15f}, 0.2f, {0.0106f, 0.0106f}},    // radial: a diagonal past the zone counts
        {{-1.0f, -1.0f}, 0.2f, {-0.7071f, -0.7071f}},  // corners of a square stick stay on the circle
        {{0.5f, 0.0f}, 0.0f, {0.5f, 0.0f}},
        {{0.5f, 0.0f}, 2.0f, {0.0f, 0.0f}},            // an absurd zone is cut to 0.95
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.raw.x << "," << c.raw.y << " zone " << c.zone);
        const glm::vec2 v = DesktopInput::applyDeadZone(c.raw, c.zone);
        EXPECT_NEAR(v.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-3f);
    }
}

// The script has no pad-up and no return of the axis to 0, so the release at frame 3 can only
// follow from the detach. Without it the player would keep walking and firing with no device left
// to stop it.
TEST_F(DesktopInputTest, UnpluggingAPadMidPressReleasesItsButtonsAndStick) {
    script("0 pad-attach\n1 pad-axis leftx -1\n1 pad-down a\n3 pad-detach\n");
    runTo(2);
    // Proves that the button and stick really are held first; otherwise the checks after the
    // detach would pass on input that never arrived.
    ASSERT_TRUE(Input::get().getKey(Key::JoystickButton0));
    ASSERT_EQ(axis("Horizontal"), -1.0f);
    runTo(3);
    EXPECT_EQ(input_->controllerCount(), 0u);
    EXPECT_TRUE(Input::get().getKeyUp(Key::JoystickButton0));
    EXPECT_EQ(axis("Horizontal"), 0.0f);
}

TEST_F(DesktopInputTest, LosingTheFocusReleasesEverythingThenTellsTheGame) {
    std::vector<std::string> seen;
    // Reads deviceAxes inside the callback because the order is what counts: by the end of the
    // frame the axes would be zero whether they were released before or after the game was told.
    input_->onFocusLost = [&] {
        // By now the input has been let go of, so a pause screen opening sees nothing held.
        seen.push_back(input_->deviceAxes() == glm::vec2(0.0f) ? "released" : "still held");
    };
    // Mixes movement key, plain key and pad stick, all still held at frame 3, so that a release
    // covering only one device would show up.
    script("0 key-down Right\n0 key-down Space\n0 pad-attach\n1 pad-axis lefty 1\n3 focus-lost\n");
    runTo(2);
    ASSERT_TRUE(Input::get().getKey(Key::Space));
    runTo(3);
    // Comparing the whole list also checks that the callback ran exactly once.
    EXPECT_EQ(seen, std::vector<std::string>{"released"});
    EXPECT_TRUE(Input::get().getKeyUp(Key::Space));
    EXPECT_TRUE(Input::get().getKeyUp(Key::RightArrow));
    EXPECT_EQ(axis("Horizontal"), 0.0f);
    EXPECT_EQ(axis("Vertical"), 0.0f);
}

// Only the span between press and release is reported. The moves at frames 0 and 4 lie outside it,
// so five mouse events yield three pointer events.
TEST_F(DesktopInputTest, MouseLeftButtonIsAPointerInWindowPixels) {
    std::vector<std::pair<DesktopInput::PointerPhase, glm::vec2>> got;
    input_->onPointer = [&](DesktopInput::PointerPhase p, glm::vec2 at) { got.emplace_back(p, at); };
    script("0 mouse-move 5 5\n1 mouse-down 100 50\n2 mouse-move 120 60\n3 mouse-up 130 70\n4 mouse-move 1 1\n");
    runTo(4);
    // Scripts give positions in window units, while the handler gets drawable pixels. On a display
    // with two pixels per unit the press at (100, 50) would arrive as (200, 100); where both sizes
    // are equal the scale is 1.
    const glm::vec2 scale = glm::vec2(window_->drawableSize()) / glm::vec2(window_->size());
    using P = DesktopInput::PointerPhase;
    // Fatal, because the lines below index got[0] to got[2].
    ASSERT_EQ(got.size(), 3u) << "moves without the button down are no drags";
    EXPECT_EQ(got[0].first, P::Down);
    EXPECT_EQ(got[0].second, glm::vec2(100, 50) * scale);
    EXPECT_EQ(got[1].first, P::Drag);
    EXPECT_EQ(got[1].second, glm::vec2(120, 60) * scale);
    EXPECT_EQ(got[2].first, P::Up);
    EXPECT_EQ(got[2].second, glm::vec2(130, 70) * scale);
}

// The counterpart of the television test: the same key must now show up in the stick source, since
// that is the one the game reads in this mode.
TEST_F(DesktopInputTest, OnATouchMachineTheKeysSteerThroughTheStickSourceToo) {
    Device::get().setUiMode(UiMode::Normal);   // as on a machine with a touch screen
    Device::get().resetTelevisionTest();
    script("0 key-down Left\n1 key-up Left\n");
    runTo(0);
    EXPECT_EQ(Input::get().getAxis("Horizontal", AxisSource::Stick), -1.0f);
    EXPECT_EQ(axis("Horizontal"), -1.0f) << "the game reads the stick source there";
    runTo(1);
    EXPECT_EQ(axis("Horizontal"), 0.0f);
}

// No onPointer is set here, so mouse events have to reach the stick through the scene's
// EventSystem and UiInputModule.
TEST_F(DesktopInputTest, WithoutAHandlerTheMouseDrivesTheOnScreenStickInCanvasUnits) {
    // A HUD canvas made for 1280 x 720 shown in the 320 x 240 test window, with a stick of radius 100
    // centred at (200, 200) canvas units from the bottom-left corner.
    OnScreenStick* stick = nullptr;
    Canvas* canvas = nullptr;
    engine_->scenes().registerScene("Hud", [&](Scene& s, std::string&) {
        GameObject* root = s.createObject("Canvas");
        canvas = &root->addComponent<Canvas>();
        GameObject* events = s.createObject("EventSystem");
        events->addComponent<EventSystem>();
        events->addComponent<UiInputModule>();
        GameObject* knob = s.createObject("Stick", &root->transform());
        auto& rt = knob->addComponent<RectTransform>();
        // Both anchors on the parent's bottom-left corner make anchoredPosition a plain offset
        // from that corner, and sizeDelta the full size. A size of 200 gives the radius of 100.
        rt.anchorMin = rt.anchorMax = glm::vec2(0.0f);
        rt.anchoredPosition = glm::vec2(200.0f);
        rt.sizeDelta = glm::vec2(200.0f);
        stick = &knob->addComponent<OnScreenStick>();
        return true;
    });
    ASSERT_TRUE(engine_->scenes().loadScene("Hud").ok());
    // Where the stick's centre and a point 100 units right of it fall in the window (top-left origin).
    canvas->setScreenSize(glm::vec2(window_->drawableSize()));
    // Window units per canvas unit: the canvas factor is in drawable pixels, and the ratio of
    // window to drawable width turns those into the units the script uses. With a result of 0.25,
    // for example, the centre would be at x = 50 and y = 240 - 50 = 190, as window y counts from
    // the top.
    const float scale = canvas->scaleFactor() * static_cast<float>(window_->size().x) / static_cast<float>(window_->drawableSize().x);
    const float cx = 200.0f * scale, cy = static_cast<float>(window_->size().y) - 200.0f * scale;
    // Grabs the knob at its centre, drags it a full radius to the right, then half a radius above
    // the centre. The button is released at the window's corner, far from the stick, and must
    // still let go of it.
    script("0 mouse-down " + std::to_string(cx) + " " + std::to_string(cy) + "\n" +
           "1 mouse-move " + std::to_string(cx + 100.0f * scale) + " " + std::to_string(cy) + "\n" +
           "2 mouse-move " + std::to_string(cx) + " " + std::to_string(cy - 50.0f * scale) + "\n" +
           "3 mouse-up 0 0\n");
    runTo(0);
    EXPECT_TRUE(stick->isHeld());
    runTo(1);
    EXPECT_NEAR(Input::get().getAxis("Horizontal", AxisSource::Stick), 1.0f, 0.03f);
    EXPECT_NEAR(Input::get().getAxis("Vertical", AxisSource::Stick), 0.0f, 0.03f);
    runTo(2);
    EXPECT_NEAR(Input::get().getAxis("Horizontal", AxisSource::Stick), 0.0f, 0.03f);
    EXPECT_NEAR(Input::get().getAxis("Vertical", AxisSource::Stick), 0.5f, 0.03f) << "window y down is canvas y up";
    runTo(3);
    EXPECT_FALSE(stick->isHeld());
    EXPECT_EQ(Input::get().getAxis("Vertical", AxisSource::Stick), 0.0f);
}

// The text at frame 0 comes while the field is selected but not activated, and must be dropped:
// selection alone does not start editing.
TEST_F(DesktopInputTest, TypedTextGoesToTheFieldBeingEdited) {
    InputField* field = nullptr;
    engine_->scenes().registerScene("Account", [&](Scene& s, std::string&) {
        GameObject* root = s.createObject("Canvas");
        root->addComponent<Canvas>();
        GameObject* events = s.createObject("EventSystem");
        events->addComponent<EventSystem>();
        GameObject* name = s.createObject("Username", &root->transform());
        name->addComponent<RectTransform>();
        field = &name->addComponent<InputField>();
        return true;
    });
    ASSERT_TRUE(engine_->scenes().loadScene("Account").ok());
    EventSystem::current()->setSelected(&field->gameObject());
    // The bytes c3 a9 are one accented letter in UTF-8, so this also checks that multi-byte text
    // is not split or altered. The 40 letters are there to be too long for a single text event.
    script("0 text ignored\n1 text zo\xc3\xa9\n2 text " + std::string(40, 'a') + "\n3 key-down Backspace\n");
    runTo(0);
    EXPECT_EQ(field->text(), "") << "not being edited yet";
    field->activate();
    runTo(2);
    EXPECT_EQ(field->text(), "zo\xc3\xa9" + std::string(40, 'a')) << "long text arrives whole, in pieces";
    runTo(3);
    // Backspace takes one letter off the end, 40 down to 39.
    EXPECT_EQ(field->text(), "zo\xc3\xa9" + std::string(39, 'a'));
    EXPECT_TRUE(Input::get().getKeyDown(Key::Backspace)) << "and the key is still a key";
}

TEST_F(DesktopInputTest, CloseRequestEndsThePump) {
    script("1 quit\n");
    runTo(0);
    // Injects and pumps by hand, since runTo asserts that pumpEvents returns true and here it must
    // return false.
    script_->inject(1, *window_);
    EXPECT_FALSE(input_->pumpEvents());
    EXPECT_TRUE(input_->quitRequested());
}

// One long timeline follows a single key number through several devices. Most checks look at three
// separate things: the key edge, which device gave that key, and which kind of device the player
// used last.
TEST_F(DesktopInputTest, KeysTellWhichDeviceGaveThemAndTheLastDeviceUsedIsKnown) {
    // The keyboard's and the d-pad's arrows are one key number with two sources; shoulders and the wheel
    // are the weapon-step keys.
    script("1 key-down Left\n2 key-up Left\n"
           "3 pad-attach\n4 pad-down dpleft\n5 pad-up dpleft\n"
           "6 pad-down leftshoulder\n7 pad-up leftshoulder\n8 pad-down rightshoulder\n9 pad-up rightshoulder\n"
           "10 mouse-wheel 1\n11 mouse-wheel -2\n"
           "12 key-down 1\n13 key-up 1\n14 key-down Q\n15 key-up Q\n"
           "16 mouse-move 1 0\n17 mouse-move 2 1\n");
    Input& in = Input::get();
    EXPECT_EQ(in.lastInputKind(), InputKind::Pointer) << "until the player uses a device";
    runTo(1);
    EXPECT_TRUE(in.getKeyDown(Key::LeftArrow));
    EXPECT_EQ(in.keySource(Key::LeftArrow), KeySource::Keyboard);
    EXPECT_EQ(in.lastInputKind(), InputKind::Keys);
    runTo(2);
    // The source must still be known on the release frame, when the key is no longer held.
    EXPECT_EQ(in.keySource(Key::LeftArrow), KeySource::Keyboard);
    runTo(4);
    EXPECT_TRUE(in.getKeyDown(Key::LeftArrow));
    EXPECT_EQ(in.keySource(Key::LeftArrow), KeySource::Pad);
    EXPECT_EQ(in.lastInputKind(), InputKind::Pad);
    runTo(5);
    EXPECT_TRUE(in.getKeyUp(Key::LeftArrow));
    EXPECT_EQ(in.keySource(Key::LeftArrow), KeySource::Pad);
    runTo(6);
    EXPECT_TRUE(in.getKeyDown(Key::Q)) << "left shoulder: previous weapon";
    runTo(8);
    EXPECT_TRUE(in.getKeyDown(Key::E)) << "right shoulder: next weapon";
    EXPECT_EQ(in.keySource(Key::E), KeySource::Pad);
    runTo(10);
    // A wheel has no held state, so a notch is a press and a release within one frame; both edges
    // are visible at once.
    EXPECT_TRUE(in.getKeyDown(Key::Q) && in.getKeyUp(Key::Q)) << "a notch away: one tap of Q";
    EXPECT_EQ(in.keySource(Key::Q), KeySource::Mouse);
    // The pad is still the last device from the shoulder button released at frame 9.
    EXPECT_EQ(in.lastInputKind(), InputKind::Pad) << "the wheel does not bring the on-screen controls back";
    runTo(11);
    // The event at frame 11 carries two notches, yet it counts as a single tap.
    EXPECT_TRUE(in.getKeyDown(Key::E) && in.getKeyUp(Key::E)) << "notches towards: E, one step per event";
    runTo(12);
    EXPECT_TRUE(in.getKeyDown(Key::Alpha1));
    EXPECT_EQ(in.lastInputKind(), InputKind::Keys);
    runTo(14);
    EXPECT_TRUE(in.getKeyDown(Key::Q));
    EXPECT_EQ(in.keySource(Key::Q), KeySource::Keyboard);
    runTo(17);
    EXPECT_EQ(in.lastInputKind(), InputKind::Keys) << "a one-pixel nudge of the mouse is not its use";
    // The pad attached by the first script is still connected, so no second pad-attach is needed.
    // The mouse was last at (2, 1), which makes these moves large enough to count as use, unlike
    // the nudge above.
    script("0 mouse-move 100 100\n1 mouse-move 140 120\n2 pad-axis leftx 0.1\n3 pad-axis leftx 0.9\n");
    runTo(1);
    EXPECT_EQ(in.lastInputKind(), InputKind::Pointer);
    runTo(2);
    EXPECT_EQ(in.lastInputKind(), InputKind::Pointer) << "a stick inside its dead zone is not the player";
    runTo(3);
    EXPECT_EQ(in.lastInputKind(), InputKind::Pad);
}

// A script is checked in full when it is constructed, so a bad line throws before any event is
// injected. The expected text is the file path followed by ":line: reason"; lines count from 1 and
// include comment lines, as the "# fine" case shows.
TEST_F(DesktopInputTest, ScriptFaultsNameTheFileAndLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"0 key-down Right\nx key-down Left\n", ":2: expected a frame number"},
        {"-1 key-down Right\n", ":1: expected a frame number"},
        {"3\n", ":1: a frame number without a command"},
        {"# fine\n3 jump\n", ":2: unknown command \"jump\""},
        {"3 key-down NoSuchKey\n", ":1: unknown key \"NoSuchKey\""},
        {"3 pad-axis sideways 1\n", ":1: unknown controller axis \"sideways\""},
        {"3 pad-axis leftx 2\n", ":1: axis value out of [-1..1]"},
        {"3 pad-axis leftx\n", ":1: pad-axis needs an axis value"},
        {"3 pad-down z\n", ":1: unknown controller button \"z\""},
        {"3 mouse-down 10\n", ":1: mouse-down needs a y position"},
        {"3 mouse-down 10 ten\n", ":1: expected a y position"},
        {"3 quit now\n", ":1: unexpected \"now\" after quit"},
        {"3 text\n", ":1: text needs the text typed"},
        {"3 mouse-wheel 0\n", ":1: expected whole notches other than 0"},
        {"3 mouse-wheel 1.5\n", ":1: expected whole notches other than 0"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        const fs::path file = dir_ / "bad.txt";
        std::ofstream(file) << text;
        // Uses try and catch instead of EXPECT_THROW because the message has to be examined.
        // ADD_FAILURE is not fatal, so the remaining cases still run.
        try {
            InputScript s(file);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(file.string() + message), std::string::npos) << what;
        }
    }
    // A file that cannot be opened is an error too, not an empty script.
    EXPECT_THROW(InputScript(dir_ / "missing.txt"), std::runtime_error);
}

TEST_F(DesktopInputTest, ScriptRunsInFrameOrderAndKnowsItsLength) {
    // The later frame is written first, so events must be ordered by frame number and not by their
    // place in the file. The comment and the blank line are not events.
    script("5 key-up Space\n# a comment\n\n2 key-down Space   # trailing comment\n");
    EXPECT_EQ(script_->eventCount(), 2u);
    // The length counts frames from 0: the last event is at frame 5, so 6 frames are needed to
    // play it all.
    EXPECT_EQ(script_->length(), 6u);
    runTo(2);
    EXPECT_TRUE(Input::get().getKeyDown(Key::Space));
    runTo(4);
    EXPECT_TRUE(Input::get().getKey(Key::Space));
    runTo(5);
    EXPECT_TRUE(Input::get().getKeyUp(Key::Space));
}

}  // namespace
