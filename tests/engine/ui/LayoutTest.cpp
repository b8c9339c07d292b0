/*
 * Checks the arithmetic that turns anchors, pivots and sizes into rects, and the fields that level
 * data can set on images and text. A rect is worked out from its parent's rect, up through the
 * parents to the canvas, whose size in units follows from the screen size and the reference
 * resolution. Y grows upwards in rects, while window pixels count down from the top left.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/Field.h"

namespace {

using namespace engine;
using Rect = RectTransform::Rect;

class LayoutTest : public uitest::UiFixture {};

// Compares with a small tolerance, since the corners come from float arithmetic; the label tells
// which case failed.
void expectRect(const Rect& r, glm::vec2 min, glm::vec2 max, const char* what) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3f) << what;
    EXPECT_NEAR(r.min.y, min.y, 1e-3f) << what;
    EXPECT_NEAR(r.max.x, max.x, 1e-3f) << what;
    EXPECT_NEAR(r.max.y, max.y, 1e-3f) << what;
}

TEST_F(LayoutTest, RectsFollowAnchorsPivotPositionAndSize) {
    // The anchors mark points or a span in the parent, the size adds to that span, and the pivot
    // is the point of the rect that the position moves. For the stretched case the span is 400 by
    // 200, so a size of -20 gives 380 by 180 round the middle (300, 150), from (110, 60) to (490,
    // 240).
    struct Case {
        const char* what;
        glm::vec2 anchorMin, anchorMax, pivot, position, size;
        glm::vec2 min, max;
    };
    // Inside a parent rect from (100, 50) to (500, 250).
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {250, 130}, {350, 170}},
        {"bottom-left corner, pivot at its own corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 50}, {110, 70}, {160, 120}},
        {"top-right, pivot top-right", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {30, 30}, {465, 215}, {495, 245}},
        {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {110, 60}, {490, 240}},
        {"bar along the bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 30}, {100, 50}, {500, 80}},
    };
    for (const Case& c : cases) {
        RectTransform rt;
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.anchoredPosition = c.position;
        rt.sizeDelta = c.size;
        // The parent rect is passed in, so the transform needs neither a game object nor a canvas.
        expectRect(rt.rectIn(Rect{{100, 50}, {500, 250}}), c.min, c.max, c.what);
    }
}

TEST_F(LayoutTest, CanvasRectsNestThroughParentsAndScaleWithTheScreen) {
    GameObject& root = make("UniUI");
    auto& canvas = root.addComponent<Canvas>();
    canvas.referenceResolution = {800, 600};
    // 1 matches the scale to the screen's height and 0 to its width.
    canvas.matchWidthOrHeight = 1.0f;
    GameObject& panel = make("Panel", &root);
    auto& prt = panel.addComponent<RectTransform>();
    // Anchors at both corners and a zero size make the panel fill the canvas, so the bar inside it
    // follows the canvas's right edge.
    prt.anchorMin = {0, 0};
    prt.anchorMax = {1, 1};
    prt.sizeDelta = {0, 0};
    GameObject& bar = make("HealthBar", &panel);
    auto& brt = bar.addComponent<RectTransform>();
    brt.anchorMin = brt.anchorMax = {1, 1};
    brt.pivot = {1, 1};
    brt.sizeDelta = {200, 20};

    expectRect(brt.canvasRect(), {600, 580}, {800, 600}, "at the reference size");
    EXPECT_EQ(brt.canvas(), &canvas);

    // A screen twice as high, matched on height: 2 pixels a unit, and the canvas grows wider.
    canvas.setScreenSize({2000, 1200});
    // 1200 / 600 = 2 pixels a unit, so a screen 2000 pixels wide is 1000 units and the bar's right
    // edge moves from 800 to 1000.
    EXPECT_FLOAT_EQ(canvas.scaleFactor(), 2.0f);
    expectRect(brt.canvasRect(), {800, 580}, {1000, 600}, "on a wider screen");
    // Pointers come in window pixels from the top-left.
    const glm::vec2 p = canvas.screenToCanvas({1800, 20});
    // Pixel (1800, 20) is 900 units across and 10 down from the top at 600, which gives (900,
    // 590), inside the bar.
    EXPECT_TRUE(brt.canvasRect().contains(p));

    canvas.matchWidthOrHeight = 0.0f;
    // Matched on width, the scale is 2000 / 800 = 2.5.
    EXPECT_FLOAT_EQ(canvas.scaleFactor(), 2.5f);
}

TEST_F(LayoutTest, ImageFillIsKeptBetweenZeroAndOne) {
    auto& img = make("HealthBar").addComponent<Image>();
    EXPECT_FLOAT_EQ(img.fillAmount(), 1.0f);
    struct Case { float set, read; };
    // NaN has to read as an empty bar, since it would slip through a plain comparison with the
    // bounds.
    for (const Case& c : {Case{0.3f, 0.3f}, Case{-0.5f, 0.0f}, Case{1.5f, 1.0f}, Case{std::nanf(""), 0.0f}}) {
        img.setFillAmount(c.set);
        EXPECT_FLOAT_EQ(img.fillAmount(), c.read) << c.set;
    }
    // Level data writes the field directly; reading still clamps.
    testsupport::field<float>(img, "fillAmount") = 4.0f;
    EXPECT_FLOAT_EQ(img.fillAmount(), 1.0f);
}

TEST_F(LayoutTest, TextAndImageReflectTheirLevelDataFields) {
    auto& text = make("Score").addComponent<Text>();
    for (const char* f : {"text", "fontSize", "color", "alignment", "enabled"}) {
        EXPECT_NE(text.typeInfo().findField(f), nullptr) << f;
    }
    auto& img = make("AudioButton").addComponent<Image>();
    const FieldInfo* sprite = img.typeInfo().findField("sprite");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->kind, FieldKind::Asset);
    // Types are compared by the address of their type info, so the field must refer to the very
    // same object.
    EXPECT_EQ(&sprite->refType(), &typeOf<Sprite>());
}

}  // namespace
