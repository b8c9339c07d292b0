/*
 * Drives Input through whole engine frames to check how fed keys and axes turn into what the game
 * reads. Key presses, key releases and axis values are queued by a feed and show only after the
 * next frame, so the tests feed, step and then read. Key tests compare the down, held and up flags
 * and the source of the last edge. Axis tests check which source wins: a console value first, then
 * the pad or the stick, depending on whether the device counts as a television.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Device.h"
#include "engine/input/Input.h"

using namespace engine;

namespace {

// Counts, from inside update, the frames on which Space read as down, held and up.
class KeyWatcher : public Behaviour {
    HORDE_TYPE(KeyWatcher)
public:
    int downs = 0, ups = 0, heldFrames = 0;
    static void describe(Schema<KeyWatcher>& s) { s.inherit<Behaviour>(); }

protected:
    // Each bool adds 0 or 1, so a total is the number of updates that saw that state. Reading here
    // rather than after the frame proves that edges are visible to behaviours while they run.
    void update() override {
        Input& in = Input::get();
        downs += in.getKeyDown(Key::Space);
        ups += in.getKeyUp(Key::Space);
        heldFrames += in.getKey(Key::Space);
    }
};

constexpr float kFrame = 1.0f / 60.0f;

struct Edges {
    bool down, held, up;
    bool operator==(const Edges&) const = default;
};

Edges edges(int code) {
    Input& in = Input::get();
    return {in.getKeyDown(code), in.getKey(code), in.getKeyUp(code)};
}

}  // namespace

TEST(InputKeys, PressedBetweenFramesIsDownForExactlyOneFrame) {
    Engine e;
    KeyWatcher* w = nullptr;
    // The scene builder fills w when the scene is loaded, so w must not be used before loadScene
    // has succeeded.
    e.scenes().registerScene("S", [&](Scene& s, std::string&) {
        w = &s.createObject("Watcher")->addComponent<KeyWatcher>();
        return true;
    });
    ASSERT_TRUE(e.scenes().loadScene("S").ok());
    Input& in = Input::get();

    e.frame(kFrame);
    in.pressKey(Key::Space);
    EXPECT_FALSE(in.getKeyDown(Key::Space)) << "a feed takes effect at the next frame, not at once";
    for (int i = 0; i < 5; ++i) e.frame(kFrame);
    EXPECT_EQ(w->downs, 1);
    EXPECT_EQ(w->heldFrames, 5);
    EXPECT_EQ(w->ups, 0);

    in.releaseKey(Key::Space);
    // heldFrames stays at 5 because the frame that reports the release no longer reads the key as
    // held; the other four frames add nothing.
    for (int i = 0; i < 5; ++i) e.frame(kFrame);
    EXPECT_EQ(w->downs, 1);
    EXPECT_EQ(w->ups, 1);
    EXPECT_EQ(w->heldFrames, 5);
}

TEST(InputKeys, FeedSequencesBetweenTwoFrames) {
    // Each case feeds events before one frame and checks that frame and the one after it.
    struct Case {
        const char* what;
        std::vector<std::pair<int, bool>> feed;   // code, pressed
        Edges first, second;
    };
    // Held is the state after the last event, while down and up record that such an edge happened
    // at all. Press then release therefore gives down and up without held, and a further press
    // gives all three. In the second frame the edges are gone and only held can remain.
    const std::vector<Case> cases = {
        {"press and release before the same frame", {{Key::Space, true}, {Key::Space, false}},
         {true, false, true}, {false, false, false}},
        {"a repeated press while held is one press", {{Key::Space, true}, {Key::Space, true}},
         {true, true, false}, {false, true, false}},
        {"a release of a key never pressed is nothing", {{Key::Space, false}}, {false, false, false}, {false, false, false}},
        {"press, release, press: down, up and held", {{Key::Space, true}, {Key::Space, false}, {Key::Space, true}},
         {true, true, true}, {false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        Input& in = Input::get();
        for (auto [code, pressed] : c.feed) pressed ? in.pressKey(code) : in.releaseKey(code);
        e.frame(kFrame);
        EXPECT_EQ(edges(Key::Space), c.first);
        e.frame(kFrame);
        EXPECT_EQ(edges(Key::Space), c.second);
    }
}

TEST(InputKeys, KeysAreIndependentAndReleaseAllLetsGo) {
    Engine e;
    Input& in = Input::get();
    in.pressKey(Key::LeftArrow);
    e.frame(kFrame);
    in.pressKey(Key::JoystickButton0);
    in.releaseKey(Key::LeftArrow);
    e.frame(kFrame);
    EXPECT_EQ(edges(Key::LeftArrow), (Edges{false, false, true}));
    EXPECT_EQ(edges(Key::JoystickButton0), (Edges{true, true, false}));
    EXPECT_EQ(edges(Key::RightArrow), (Edges{false, false, false}));

    in.pressKey(Key::Escape);
    // Lets go of keys held since an earlier frame as well as those pressed since the last one. The
    // joystick button was already held, so it gets only an up edge; Escape gets its down and its
    // up in the same frame.
    in.releaseAll();
    e.frame(kFrame);
    EXPECT_EQ(edges(Key::JoystickButton0), (Edges{false, false, true}));
    EXPECT_EQ(edges(Key::Escape), (Edges{true, false, true})) << "a press just before losing focus still counts";
}

TEST(InputKeys, EachKeyKnowsTheSourceOfItsLastEdge) {
    Engine e;
    Input& in = Input::get();
    EXPECT_EQ(in.keySource(Key::LeftArrow), KeySource::Console) << "a key never fed";
    in.pressKey(Key::LeftArrow, KeySource::Keyboard);
    e.frame(kFrame);
    EXPECT_EQ(in.keySource(Key::LeftArrow), KeySource::Keyboard);
    in.pressKey(Key::LeftArrow, KeySource::Pad);   // already held: no edge, so the source stays
    e.frame(kFrame);
    EXPECT_EQ(in.keySource(Key::LeftArrow), KeySource::Keyboard);
    // A key can be released by a source other than the one that pressed it. This is a real edge,
    // unlike the pad's repeated press above, so the source moves from Keyboard to Pad.
    in.releaseKey(Key::LeftArrow, KeySource::Pad);
    e.frame(kFrame);
    EXPECT_TRUE(in.getKeyUp(Key::LeftArrow));
    EXPECT_EQ(in.keySource(Key::LeftArrow), KeySource::Pad);
    EXPECT_EQ(in.keySource(Key::RightArrow), KeySource::Console) << "kept per key";

    in.pressKey(Key::Q, KeySource::Mouse);
    in.releaseAll();
    e.frame(kFrame);
    EXPECT_EQ(edges(Key::Q), (Edges{true, false, true}));
    EXPECT_EQ(in.keySource(Key::Q), KeySource::Mouse) << "letting go keeps the source of the press";
}

class InputAxes : public ::testing::Test {
protected:
    // The engine must be declared first: members are built in order, and the two references below
    // are taken from the engine that exists by then.
    Engine e;
    Input& in = Input::get();
    Device& device = Device::get();

    void feedDevices() {
        in.setAxis("Horizontal", 0.75f, AxisSource::Pad);
        in.setAxis("Horizontal", -0.25f, AxisSource::Stick);
        e.frame(kFrame);
    }
};

TEST_F(InputAxes, TelevisionDevicesReadThePadOthersTheStick) {
    device.setModelName("Living Room ATF");
    feedDevices();
    EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 0.75f);

    // From here Input::get() and Device::get() answer for the second engine, so the fixture's in
    // and device no longer stand for the current one. The new device has not yet decided whether
    // it is a television, so "PC" can still take effect.
    Engine touch;   // a fresh engine asks its own device
    Device::get().setModelName("PC");
    Input& touchInput = Input::get();
    touchInput.setAxis("Horizontal", 0.75f, AxisSource::Pad);
    touchInput.setAxis("Horizontal", -0.25f, AxisSource::Stick);
    touch.frame(kFrame);
    EXPECT_FLOAT_EQ(touchInput.getAxis("Horizontal"), -0.25f);
    // Naming a source reads that source directly, whatever the device would choose.
    EXPECT_FLOAT_EQ(touchInput.getAxis("Horizontal", AxisSource::Pad), 0.75f);
}

TEST_F(InputAxes, ConsoleOverridesDevicesUntilCleared) {
    device.setModelName("PC");
    feedDevices();
    // Without a source the value counts as the console's. Zero is a set value here, not an absent
    // one, so only clearAxis hands the axis back to the devices.
    in.setAxis("Horizontal", 0.0f);
    EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), -0.25f) << "not before the next frame";
    e.frame(kFrame);
    EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 0.0f) << "a console value of 0 still wins over the stick";
    in.clearAxis("Horizontal");
    e.frame(kFrame);
    // The stick was fed only once, before the override, and its value is still there: axis values
    // last from frame to frame until they are changed.
    EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), -0.25f);
}

TEST_F(InputAxes, ValuesAreClampedAndUnknownAxesReadZero) {
    device.setModelName("PC");
    // Values are limited to -1 through 1, so 3 reads as 1 and -7 as -1, while 0.5 passes
    // unchanged.
    in.setAxis("Vertical", 3.0f, AxisSource::Stick);
    in.setAxis("Horizontal", -7.0f, AxisSource::Stick);
    in.setAxis("Fire", 0.5f);
    e.frame(kFrame);
    EXPECT_FLOAT_EQ(in.getAxis("Vertical"), 1.0f);
    EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), -1.0f);
    EXPECT_FLOAT_EQ(in.getAxis("Fire"), 0.5f);
    EXPECT_FLOAT_EQ(in.getAxis("Nothing"), 0.0f);
}
