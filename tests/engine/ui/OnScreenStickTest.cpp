#include <cmath>

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/OnScreenStick.h"
#include "engine/ui/RectTransform.h"

namespace {

using namespace engine;

class OnScreenStickTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        GameObject& canvas = make("Canvas");
        canvas.addComponent<Canvas>();   // 1280 x 720 canvas units
        GameObject& o = make("MobileSingleStickControl", &canvas);
        auto& rt = o.addComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = {0, 0};
        rt.anchoredPosition = {200, 150};   // centre at (200, 150)
        stick = &o.addComponent<OnScreenStick>();
        stick->radius = 100.0f;
    }

    /// The stick's feed of an axis, as Input has it from the next frame on.
    float axis(const char* name) {
        engine.frame(0.016f);
        return Input::get().getAxis(name, AxisSource::Stick);
    }

    OnScreenStick* stick = nullptr;
};

TEST_F(OnScreenStickTest, DraggingFeedsTheNormalisedOffsetToBothAxes) {
    EXPECT_EQ(stick->center(), glm::vec2(200, 150));
    ASSERT_TRUE(stick->pointerDown({200, 150}));
    EXPECT_FLOAT_EQ(axis("Horizontal"), 0.0f);

    stick->pointerDrag({250, 125});
    EXPECT_FLOAT_EQ(axis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(axis("Vertical"), -0.25f);

    // Beyond the radius the offset keeps its direction at unit length.
    stick->pointerDrag({200 + 300, 150 + 400});
    EXPECT_NEAR(axis("Horizontal"), 0.6f, 1e-5f);
    EXPECT_NEAR(axis("Vertical"), 0.8f, 1e-5f);
    EXPECT_NEAR(glm::length(stick->value()), 1.0f, 1e-5f);

    stick->pointerUp();
    EXPECT_FALSE(stick->isHeld());
    EXPECT_FLOAT_EQ(axis("Horizontal"), 0.0f);
    EXPECT_FLOAT_EQ(axis("Vertical"), 0.0f);
}

TEST_F(OnScreenStickTest, APointerOutsideTheReachIsNotTakenAndItsDragsAreIgnored) {
    EXPECT_FALSE(stick->pointerDown({200 + 101, 150}));
    stick->pointerDrag({250, 150});
    EXPECT_FALSE(stick->isHeld());
    EXPECT_FLOAT_EQ(axis("Horizontal"), 0.0f);
    // At exactly the radius it is taken.
    EXPECT_TRUE(stick->pointerDown({200, 50}));
    EXPECT_FLOAT_EQ(axis("Vertical"), -1.0f);
}

TEST_F(OnScreenStickTest, SwitchingTheStickOffWhileHeldLetsGoOfTheAxes) {
    ASSERT_TRUE(stick->pointerDown({280, 150}));
    EXPECT_FLOAT_EQ(axis("Horizontal"), 0.8f);
    // The pause screen hides the stick while a finger is still on it.
    stick->gameObject().setActive(false);
    EXPECT_FLOAT_EQ(axis("Horizontal"), 0.0f);
    EXPECT_FALSE(stick->pointerDown({200, 150})) << "a hidden stick takes no pointer";
    stick->gameObject().setActive(true);
    stick->pointerDrag({300, 150});
    EXPECT_FLOAT_EQ(axis("Horizontal"), 0.0f);
}

}  // namespace
