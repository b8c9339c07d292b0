#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/input/Device.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/OnScreenStick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiInputModule.h"

namespace {

using namespace engine;
using Dir = UiInputModule::MoveDirection;

/// Loads the scene "Menu" in place of the test scene when called (a pause screen's menu button).
class SceneLoaderProbe : public Behaviour {
    HORDE_TYPE(SceneLoaderProbe)
public:
    void Load() { Engine::current().scenes().loadScene("Menu"); }
    static void describe(Schema<SceneLoaderProbe>& s) {
        s.inherit<Behaviour>();
        s.op("Load", &SceneLoaderProbe::Load);
    }
};

// A 1280 x 720 canvas with controls whose centres sit where each test puts them (80 x 40 each).
class UiInputModuleTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        television(true);
        GameObject& es = make("EventSystem");
        system = &es.addComponent<EventSystem>();
        module = &es.addComponent<UiInputModule>();
        canvas = &make("Canvas");
        canvas->addComponent<Canvas>();
    }

    void television(bool on) {
        Device::get().setModelName("PC");
        Device::get().setUiMode(on ? UiMode::Television : UiMode::Normal);
        Device::get().resetTelevisionTest();
    }

    template <class T = Button>
    T& control(const std::string& name, glm::vec2 centre, GameObject* parent = nullptr) {
        GameObject& o = make(name, parent ? parent : canvas);
        auto& rt = o.addComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = {0, 0};
        rt.anchoredPosition = centre;
        rt.sizeDelta = {80, 40};
        return o.addComponent<T>();
    }

    void select(Selectable& s) { system->setSelected(&s.gameObject()); }
    GameObject* selected() { return system->currentSelected(); }
    void press(int key) {
        Input::get().pressKey(key);
        Input::get().releaseKey(key);
        engine.frame(0.016f);
    }
    void pushAxes(float h, float v) {
        Input::get().setAxis("Horizontal", h, AxisSource::Pad);
        Input::get().setAxis("Vertical", v, AxisSource::Pad);
        engine.frame(0.016f);
    }

    EventSystem* system = nullptr;
    UiInputModule* module = nullptr;
    GameObject* canvas = nullptr;
};

TEST_F(UiInputModuleTest, AStepGoesToTheNearestControlInThePushedDirection) {
    //                  up2 (400,600)
    //                  up  (400,480)
    // left (200,360)   mid (400,360)   near (560,380)   far (900,360)
    //     side (260,250)      diag (520,240)
    auto& left = control("Left", {200, 360});
    auto& mid = control("Mid", {400, 360});
    auto& nearR = control("Near", {560, 380});
    auto& farR = control("Far", {900, 360});
    auto& up = control("Up", {400, 480});
    control("Up2", {400, 600});
    auto& diag = control("Diag", {520, 240});
    control("Side", {260, 250});   // nearer to Left than Mid is, but mostly below it
    struct Case { const char* what; Selectable* from; Dir dir; Selectable* to; };
    const Case cases[] = {
        {"right: the near one, not the one exactly in line but far", &mid, Dir::Right, &nearR},
        {"right from near: far", &nearR, Dir::Right, &farR},
        {"right from left: in line beats nearer but off to the side", &left, Dir::Right, &mid},
        {"left", &mid, Dir::Left, &left},
        {"up: the nearer of two in line", &mid, Dir::Up, &up},
        {"down: the only one below", &mid, Dir::Down, &diag},
        {"nothing to the left of the leftmost", &left, Dir::Left, &left},
        {"nothing right of the rightmost", &farR, Dir::Right, &farR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select(*c.from);
        module->move(c.dir);
        EXPECT_EQ(selected(), &c.to->gameObject());
    }
}

TEST_F(UiInputModuleTest, NavigationNoneDisabledAndHiddenControlsAreTakenOut) {
    auto& a = control("A", {200, 360});
    auto& none = control("None", {300, 360});
    none.navigation = Selectable::Navigation::None;
    auto& off = control("Off", {400, 360});
    off.interactable = false;
    auto& hidden = control("Hidden", {500, 360});
    hidden.gameObject().setActive(false);
    auto& b = control("B", {700, 360});
    select(a);
    EXPECT_TRUE(module->move(Dir::Right));
    EXPECT_EQ(selected(), &b.gameObject());
    EXPECT_EQ(UiInputModule::findSelectable(b, {-1, 0}), &a);

    // A control selected by code (a pad cannot reach it) can still be left by the pad.
    select(none);
    module->move(Dir::Right);
    EXPECT_EQ(selected(), &b.gameObject());
}

TEST_F(UiInputModuleTest, ACanvasDrawnOnTopOwnsTheSteps) {
    auto& under = control("Under", {200, 360});
    auto& underRight = control("UnderRight", {900, 360});
    GameObject& top = make("Overlay");
    top.addComponent<Canvas>().sortingOrder = 10;
    auto& back = control("Back", {600, 360}, &top);
    auto& next = control("Next", {700, 360}, &top);
    select(next);
    module->move(Dir::Right);
    EXPECT_EQ(selected(), &next.gameObject()) << "the covered control to the right is out of reach";
    module->move(Dir::Left);
    module->move(Dir::Left);
    EXPECT_EQ(selected(), &back.gameObject());
    system->clearSelection();
    module->move(Dir::Down);
    EXPECT_EQ(selected()->transform().parent(), &top.transform()) << "a lost selection starts on top";

    // A top canvas whose controls are all outside navigation (a HUD) leaves the pad to the ones below.
    back.navigation = next.navigation = Selectable::Navigation::None;
    select(under);
    module->move(Dir::Right);
    EXPECT_EQ(selected(), &underRight.gameObject());
}

TEST_F(UiInputModuleTest, ArrowKeysStepAndTheAxesStepOncePerPushWhileTheTelevisionTestHolds) {
    auto& a = control("A", {200, 360});
    auto& b = control("B", {400, 360});
    auto& c = control("C", {600, 360});
    select(a);
    press(Key::RightArrow);
    EXPECT_EQ(selected(), &b.gameObject());
    press(Key::LeftArrow);
    EXPECT_EQ(selected(), &a.gameObject());

    // Holding the stick is one step; letting go and pushing again is the next.
    pushAxes(0.9f, 0.1f);
    EXPECT_EQ(selected(), &b.gameObject());
    engine.frame(0.016f);
    engine.frame(0.016f);
    EXPECT_EQ(selected(), &b.gameObject());
    pushAxes(0.3f, 0.0f);   // under the threshold
    pushAxes(1.0f, 0.0f);
    EXPECT_EQ(selected(), &c.gameObject());
    pushAxes(-1.0f, 0.0f);   // a change of direction is a new push
    EXPECT_EQ(selected(), &b.gameObject());
    pushAxes(0.0f, 0.0f);

    // An arrow that also feeds the axis (a keyboard standing in for the pad) steps once.
    Input::get().setAxis("Horizontal", 1.0f, AxisSource::Pad);
    press(Key::RightArrow);
    EXPECT_EQ(selected(), &c.gameObject());
    pushAxes(0.0f, 0.0f);
}

TEST_F(UiInputModuleTest, OnATouchDeviceTheStickAxesDoNotMoveTheSelection) {
    television(false);
    auto& a = control("A", {200, 360});
    control("B", {400, 360});
    select(a);
    Input::get().setAxis("Horizontal", 1.0f, AxisSource::Stick);
    engine.frame(0.016f);
    engine.frame(0.016f);
    EXPECT_EQ(selected(), &a.gameObject());
}

TEST_F(UiInputModuleTest, ThePadsFirstButtonAndEnterClickTheSelection) {
    auto& play = control("Play", {200, 360});
    bind(play.onClick, "Hit");
    select(play);
    press(Key::JoystickButton0);
    press(Key::Return);
    EXPECT_EQ(counter->hits, 2);

    play.interactable = false;
    press(Key::JoystickButton0);
    EXPECT_EQ(counter->hits, 2);
    play.interactable = true;

    // A selection on a hidden panel is not clicked.
    play.gameObject().setActive(false);
    press(Key::Return);
    play.gameObject().setActive(true);
    EXPECT_EQ(counter->hits, 2);

    // Only the module of the current event system acts.
    GameObject& other = make("OtherEventSystem");
    other.addComponent<EventSystem>().setSelected(&play.gameObject());
    other.addComponent<UiInputModule>();
    system->gameObject().setActive(false);
    press(Key::Return);
    EXPECT_EQ(counter->hits, 3);
    EXPECT_EQ(UiInputModule::current(), other.getComponent<UiInputModule>());
}

TEST_F(UiInputModuleTest, ASelectionOutsideNavigationIsAMarkThePadDoesNotSubmit) {
    // An in-level HUD selects its first weapon button by code while the pad's first button fires.
    auto& weapon = control("Pistol", {200, 100});
    weapon.navigation = Selectable::Navigation::None;
    bind(weapon.onClick, "Hit");
    auto& resume = control("Resume", {640, 360});
    bind(resume.onClick, "Add", 1);
    select(weapon);
    for (int key : {Key::JoystickButton0, Key::Return}) {
        SCOPED_TRACE(key);
        press(key);
        EXPECT_EQ(counter->hits, 0);
        EXPECT_EQ(selected(), &weapon.gameObject()) << "the mark stays where the code put it";
    }
    EXPECT_FALSE(module->submit());
    EXPECT_EQ(weapon.stateColor(), weapon.normalColor) << "no selected tint on a control the pad cannot work";

    // The same press works a control the pad may reach, and a pointer still clicks the marked one.
    select(resume);
    press(Key::JoystickButton0);
    EXPECT_EQ(counter->total, 1);
    module->pointerDown(1, {200, 100});
    module->pointerUp(1, {200, 100});
    engine.frame(0.016f);
    EXPECT_EQ(counter->hits, 1);
    EXPECT_EQ(selected(), &resume.gameObject()) << "a pointer does not select a control outside navigation";
}

TEST_F(UiInputModuleTest, WithoutASelectionAStepPicksTheFirstSelectedOrTheFirstReachable) {
    auto& a = control("A", {200, 360});
    auto& b = control("B", {400, 360});
    EXPECT_TRUE(module->move(Dir::Down));
    EXPECT_EQ(selected(), &a.gameObject());
    system->clearSelection();
    system->firstSelected = &b.gameObject();
    module->move(Dir::Up);
    EXPECT_EQ(selected(), &b.gameObject());
}

TEST_F(UiInputModuleTest, APointerClicksAButtonWhenReleasedOverIt) {
    auto& fire = control("Fire", {1100, 150});
    bind(fire.onClick, "Hit");
    module->pointerDown(1, {1090, 160});
    EXPECT_TRUE(fire.isPressed());
    EXPECT_EQ(selected(), &fire.gameObject());
    EXPECT_EQ(counter->hits, 0) << "a click is a release";
    module->pointerUp(1, {1095, 150});
    EXPECT_FALSE(fire.isPressed());
    EXPECT_EQ(counter->hits, 0) << "the click runs inside the next frame";
    engine.frame(0.016f);
    EXPECT_EQ(counter->hits, 1);
    engine.frame(0.016f);
    EXPECT_EQ(counter->hits, 1);

    // Sliding off before letting go cancels; a release without a press does nothing.
    module->pointerDown(2, {1100, 150});
    module->pointerUp(2, {800, 150});
    module->pointerUp(3, {1100, 150});
    engine.frame(0.016f);
    EXPECT_EQ(counter->hits, 1);

    // A disabled button takes the press and does nothing with it.
    fire.interactable = false;
    module->pointerDown(4, {1100, 150});
    module->pointerUp(4, {1100, 150});
    engine.frame(0.016f);
    EXPECT_FALSE(fire.isPressed());
    EXPECT_EQ(counter->hits, 1);
}

TEST_F(UiInputModuleTest, APointerHeldOnAButtonReportsItsPressAndItsEndWherever) {
    auto& fire = control("Fire", {1100, 150});
    bind(fire.onPress, "Add", 1);
    bind(fire.onRelease, "Add", 100);
    bind(fire.onClick, "Hit");
    module->pointerDown(1, {1100, 150});
    engine.frame(0.016f);
    EXPECT_EQ(counter->total, 1) << "the press runs in the next frame, once";
    engine.frame(0.016f);
    EXPECT_EQ(counter->total, 1);
    module->pointerUp(1, {600, 150});  // let go off the button: the hold ends, no click
    engine.frame(0.016f);
    EXPECT_EQ(counter->total, 101);
    EXPECT_EQ(counter->hits, 0);

    fire.interactable = false;  // a button that cannot be used is not pressed, so nothing ends either
    module->pointerDown(2, {1100, 150});
    module->pointerUp(2, {1100, 150});
    engine.frame(0.016f);
    EXPECT_EQ(counter->total, 101);
}

TEST_F(UiInputModuleTest, AClickThatLoadsASceneLoadsItAtTheEndOfTheFrame) {
    // The menu button of the pause screen replaces the level, module and button included.
    engine.scenes().registerScene("Menu", [](Scene&, std::string&) { return true; });
    auto& menu = control("Menu", {640, 360});
    menu.onClick.bindings.push_back({&counter->gameObject(), "Counter", "Hit", {}});
    auto& loader = make("Loader").addComponent<SceneLoaderProbe>();
    menu.onClick.bindings.push_back({&loader.gameObject(), "SceneLoaderProbe", "Load", {}});
    module->pointerDown(1, {640, 360});
    module->pointerUp(1, {640, 360});
    EXPECT_EQ(engine.scenes().activeScene()->name(), "Test");
    engine.frame(0.016f);
    ASSERT_NE(engine.scenes().activeScene(), nullptr);
    EXPECT_EQ(engine.scenes().activeScene()->name(), "Menu");
    EXPECT_EQ(UiInputModule::current(), nullptr);
}

TEST_F(UiInputModuleTest, TheTopCanvasTakesThePointerAndAPressedControlThatGoesAwayIsNotClicked) {
    auto& under = control("Under", {640, 360});
    bind(under.onClick, "Add", 1);
    GameObject& top = make("PauseCanvas");
    top.addComponent<Canvas>().sortingOrder = 5;
    auto& over = control("Over", {640, 360}, &top);
    bind(over.onClick, "Add", 10);
    // Live later than the pause screen's button, but on a lower canvas: still under it.
    canvas->setActive(false);
    canvas->setActive(true);
    auto clickAt = [&](glm::vec2 p) {
        module->pointerDown(1, p);
        module->pointerUp(1, p);
        engine.frame(0.016f);
    };
    clickAt({640, 360});
    EXPECT_EQ(counter->total, 10);

    module->pointerDown(1, {640, 360});
    top.setActive(false);
    module->pointerUp(1, {640, 360});
    engine.frame(0.016f);
    EXPECT_EQ(counter->total, 10);
    clickAt({640, 360});
    EXPECT_EQ(counter->total, 11);

    // Released in time, but the control went away before the frame: no click.
    module->pointerDown(1, {640, 360});
    module->pointerUp(1, {640, 360});
    under.gameObject().setActive(false);
    engine.frame(0.016f);
    EXPECT_EQ(counter->total, 11);
}

TEST_F(UiInputModuleTest, AControlDestroyedBetweenPressAndClickIsNeverClickedNorTakenForItsSuccessor) {
    // Pressed, then destroyed before the release; or released, then destroyed before the frame that
    // clicks. A control made in its place meanwhile (its memory may well be the old one's) gets nothing.
    for (const bool releasedFirst : {false, true}) {
        SCOPED_TRACE(releasedFirst ? "released, then destroyed" : "destroyed while held");
        auto& old = control("Old", {640, 360});
        bind(old.onClick, "Add", 1);
        module->pointerDown(1, {640, 360});
        if (releasedFirst) module->pointerUp(1, {640, 360});
        GameObject::destroy(&old.gameObject());
        auto& successor = control("Successor", {640, 360});
        bind(successor.onClick, "Add", 10);
        if (!releasedFirst) module->pointerUp(1, {640, 360});
        engine.frame(0.016f);
        EXPECT_EQ(counter->total, 0);
        EXPECT_FALSE(successor.isPressed());
        GameObject::destroy(&successor.gameObject());
    }
}

TEST_F(UiInputModuleTest, APointerOffTheControlsDragsTheOnScreenStick) {
    auto& fire = control("Fire", {1100, 150});
    GameObject& s = make("MobileSingleStickControl", canvas);
    auto& rt = s.addComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.anchoredPosition = {200, 150};
    auto& stick = s.addComponent<OnScreenStick>();
    stick.radius = 100.0f;

    module->pointerDown(7, {200, 150});
    EXPECT_TRUE(stick.isHeld());
    module->pointerDown(8, {1100, 150});   // a second finger on the fire button
    EXPECT_TRUE(fire.isPressed());
    module->pointerMove(7, {250, 150});
    module->pointerMove(8, {260, 150});    // the other finger does not steer
    engine.frame(0.016f);
    EXPECT_FLOAT_EQ(Input::get().getAxis("Horizontal", AxisSource::Stick), 0.5f);
    module->pointerUp(7, {250, 150});
    EXPECT_FALSE(stick.isHeld());
    engine.frame(0.016f);
    EXPECT_FLOAT_EQ(Input::get().getAxis("Horizontal", AxisSource::Stick), 0.0f);

    // Outside the stick's reach nothing takes the pointer.
    module->pointerDown(9, {640, 600});
    EXPECT_FALSE(stick.isHeld());

    // The module switched off lets go of what its pointers hold.
    module->pointerDown(10, {200, 150});
    ASSERT_TRUE(stick.isHeld());
    module->gameObject().setActive(false);
    EXPECT_FALSE(stick.isHeld());
    EXPECT_FALSE(fire.isPressed());
}

TEST_F(UiInputModuleTest, WhileAFieldIsEditedTheArrowsAndSubmitLeaveItAndEnterEndsTheEdit) {
    auto& field = control<InputField>("Name", {200, 360});
    auto& ok = control("Ok", {400, 360});
    bind(field.onEndEdit, "Hit");
    select(field);
    press(Key::Return);
    ASSERT_TRUE(field.isFocused());
    press(Key::RightArrow);
    EXPECT_EQ(selected(), &field.gameObject());
    press(Key::Return);
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(counter->hits, 1);
    press(Key::RightArrow);
    EXPECT_EQ(selected(), &ok.gameObject());
}

}  // namespace
