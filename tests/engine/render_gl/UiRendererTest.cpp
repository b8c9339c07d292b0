/*
 * Renders UI components on a 320 by 180 canvas and judges them by the pixels. The fixture installs
 * the UI renderer as the backend's overlay and makes one canvas, and the tests place objects under
 * it in canvas units counted from the bottom left. Pictures count their rows from the top, so
 * sampling by canvas point flips y, while the checks that count pixels use picture rows directly.
 * A test changes a component and renders again to see the effect, since a picture shows the state
 * at the time of its render.
 */
#include <gtest/gtest.h>

#include "GlFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderer.h"

namespace {

using namespace engine;

// The reference resolution and the usual picture size are the same, so one canvas unit is one
// pixel unless a test renders larger.
constexpr int kW = 320, kH = 180;
const glm::vec4 kBlack{0.0f, 0.0f, 0.0f, 1.0f};

class UiRendererTest : public gltest::GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        // A skip or fatal failure inside the base SetUp returns from that function alone. Without
        // this check the lines below would go on to use a backend that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        backend->setOverlay(&ui);
        GameObject& c = make("Canvas");
        canvas = &c.addComponent<Canvas>();
        canvas->referenceResolution = {kW, kH};
    }

    /// A rect under the canvas with its bottom-left corner at `at` [canvas units] and `size`.
    GameObject& place(const std::string& name, glm::vec2 at, glm::vec2 size) {
        GameObject& o = make(name, &canvas->gameObject());
        auto& rt = o.addComponent<RectTransform>();
        // With both anchors and the pivot at zero, anchoredPosition is the rect's own bottom-left
        // corner, and sizeDelta is its full size because the anchors coincide.
        rt.anchorMin = rt.anchorMax = rt.pivot = glm::vec2(0.0f);
        rt.anchoredPosition = at;
        rt.sizeDelta = size;
        return o;
    }

    /// The pixel at canvas point (x, y) of a picture as wide as the canvas's reference.
    static glm::vec4 at(const RgbaImage& img, float x, float y) {
        // One scale, taken from the width, serves both axes, so the picture must keep the canvas's
        // 16:9 shape.
        const float s = static_cast<float>(img.width) / kW;
        // Canvas y grows upwards and rows grow downwards: y 30 is row 149 in a picture 180 high,
        // and row 299 in one 360 high.
        return img.at(static_cast<int>(x * s), img.height - 1 - static_cast<int>(y * s));
    }

    UiRenderer ui;
    Canvas* canvas = nullptr;
};

TEST_F(UiRendererTest, TextPutsGlyphPixelsInsideItsRectOnTheSideItIsAlignedTo) {
    GameObject& o = place("Score", {20, 60}, {280, 60});
    auto& text = o.addComponent<Text>();
    text.text = "SCORE";
    text.fontSize = 32;
    text.color = {1, 1, 1, 1};
    struct Case { Text::Alignment align; bool left; };
    for (const Case& c : {Case{Text::Alignment::MiddleLeft, true}, Case{Text::Alignment::MiddleRight, false}}) {
        text.alignment = c.align;
        const RgbaImage img = render(kW, kH);
        // Rows from the top: the rect spans canvas y 60..120, so rows 60..120 too at this size.
        const int leftHalf = countDiffering(img, kBlack, 20, 60, 160, 120);
        // The halves meet at x 160, the middle of the rect from 20 to 300, so the word has to fit
        // in 140 units for the other half to stay black.
        const int rightHalf = countDiffering(img, kBlack, 160, 60, 300, 120);
        EXPECT_GT(c.left ? leftHalf : rightHalf, 150) << "the glyphs show";
        EXPECT_EQ(c.left ? rightHalf : leftHalf, 0) << "nothing on the other side";
        // The limits of 55 here and 125 below stand 5 pixels clear of the rect.
        EXPECT_EQ(countDiffering(img, kBlack, 0, 0, kW, 55), 0) << "nothing above the rect";
        EXPECT_EQ(countDiffering(img, kBlack, 0, 125, kW, kH), 0) << "nothing below the rect";
    }
}

TEST_F(UiRendererTest, AFilledImageShowsOnlyItsFillAmount) {
    // The bar covers x 10 to 310 and y 10 to 50. A quarter from the left fills x 10 to 85, so 40
    // is inside and 200 outside; from the right it fills 235 to 310. Half the height fills y 10 to
    // 30.
    GameObject& o = place("HealthBar", {10, 10}, {300, 40});
    auto& bar = o.addComponent<Image>();
    bar.color = {0.85f, 0.1f, 0.1f, 1.0f};
    bar.type = Image::Type::Filled;
    struct Case { Image::FillMethod method; int origin; float amount; glm::vec2 filled, empty; };
    const Case cases[] = {
        {Image::FillMethod::Horizontal, 0, 0.25f, {40, 30}, {200, 30}},   // from the left
        {Image::FillMethod::Horizontal, 1, 0.25f, {290, 30}, {100, 30}},  // from the right
        {Image::FillMethod::Vertical, 0, 0.5f, {160, 15}, {160, 45}},     // from the bottom
        {Image::FillMethod::Radial360, 0, 0.5f, {60, 30}, {260, 30}},     // from the bottom, clockwise: left half
    };
    for (const Case& c : cases) {
        bar.fillMethod = c.method;
        bar.fillOrigin = c.origin;
        bar.setFillAmount(c.amount);
        const RgbaImage img = render(kW, kH);
        EXPECT_TRUE(near(at(img, c.filled.x, c.filled.y), bar.color)) << "method " << static_cast<int>(c.method);
        EXPECT_TRUE(near(at(img, c.empty.x, c.empty.y), kBlack)) << "method " << static_cast<int>(c.method);
    }
}

TEST_F(UiRendererTest, AButtonLooksDifferentWhenNormalPressedSelectedAndDisabled) {
    // EventSystem::current() is used below to select the button, so a live system has to exist
    // first.
    make("EventSystem").addComponent<EventSystem>();
    GameObject& o = place("Fire", {100, 60}, {120, 60});
    auto& button = o.addComponent<Button>();
    o.addComponent<Image>().color = {0.2f, 0.6f, 1.0f, 1.0f};
    // Renders anew at each call, so it picks up the state set just before. The button starts at x
    // 100, so x 98 shows black unless something is drawn round it.
    auto sample = [&] {
        const RgbaImage img = render(kW, kH);
        return std::pair{at(img, 160, 90), at(img, 98, 90)};   // the middle, and just left of the button
    };
    const auto [normal, normalEdge] = sample();
    // The normal tint leaves the image's own colour as it is, which makes this sample the baseline
    // for the other states.
    EXPECT_TRUE(near(normal, glm::vec4(0.2f, 0.6f, 1.0f, 1.0f)));
    EXPECT_TRUE(near(normalEdge, kBlack));

    button.setPressed(true);
    EXPECT_LT(sample().first.b, normal.b - 0.1f) << "pressed is darker";
    button.setPressed(false);

    EventSystem::current()->setSelected(&o);
    const auto [selected, selectedEdge] = sample();
    // Selection has to show in two ways, as a tint inside the button and as a frame outside it.
    EXPECT_FALSE(near(selected, normal)) << "selected takes the selected tint";
    EXPECT_FALSE(near(selectedEdge, kBlack)) << "and a frame round the button";

    // Selected by code but outside pad navigation (a HUD's weapon button): drawn as at rest.
    button.navigation = Selectable::Navigation::None;
    const auto [marked, markedEdge] = sample();
    EXPECT_TRUE(near(marked, normal));
    EXPECT_TRUE(near(markedEdge, kBlack)) << "no frame: the pad's submit does not go there";
    button.navigation = Selectable::Navigation::Automatic;
    // Navigation and selection are put back first, so that the last sample differs from the
    // baseline through interactable alone.
    EventSystem::current()->clearSelection();

    button.interactable = false;
    const glm::vec4 disabled = sample().first;
    EXPECT_LT(disabled.b, normal.b * 0.5f) << "disabled: grey and half transparent over black";
}

TEST_F(UiRendererTest, ASliderFillsItsTrackUpToItsValue) {
    GameObject& o = place("Combo", {10, 100}, {300, 30});
    auto& slider = o.addComponent<Slider>();
    // A slider that takes no input still follows setValue, which lets it serve as a meter.
    slider.interactable = false;
    o.addComponent<Image>().color = {1.0f, 0.75f, 0.1f, 1.0f};
    // Half of the track from x 10 to 310 ends at 160, so x 60 lies in the fill and x 260 on the
    // bare track.
    slider.setValue(0.5f);
    const RgbaImage img = render(kW, kH);
    EXPECT_TRUE(near(at(img, 60, 115), {1.0f, 0.75f, 0.1f, 1.0f})) << "meter colour below the value";
    const glm::vec4 track = at(img, 260, 115);
    EXPECT_LT(track.r, 0.1f) << "dark track above it";
    // x 5 is left of the rect, where the fill must not spill.
    EXPECT_FALSE(near(at(img, 5, 115), glm::vec4(1.0f, 0.75f, 0.1f, 1.0f)));
}

TEST_F(UiRendererTest, AnInputFieldShowsStarsForAPassword) {
    GameObject& o = place("Password", {10, 60}, {300, 50});
    auto& field = o.addComponent<InputField>();
    field.setText("hunter2");
    // The text stays the same across both renders; the content type alone decides how it is drawn.
    field.contentType = InputField::ContentType::Password;
    const RgbaImage stars = render(kW, kH);
    field.contentType = InputField::ContentType::Standard;
    const RgbaImage plain = render(kW, kH);
    EXPECT_TRUE(near(at(stars, 300, 100), {0.95f, 0.95f, 0.95f, 1.0f})) << "the light box";
    // Seven stars and seven letters cover different pixels.
    int differing = 0;
    // Rows 70 to 119 are canvas y 109 down to 60, which is the field's own box.
    for (int y = 70; y < 120; ++y) {
        for (int x = 10; x < 310; ++x) differing += near(stars.at(x, y), plain.at(x, y), 0.1f) ? 0 : 1;
    }
    EXPECT_GT(differing, 100);
}

TEST_F(UiRendererTest, TheLayoutScalesWithTheScreenFromTheReferenceResolution) {
    GameObject& o = place("Panel", {80, 45}, {160, 90});
    o.addComponent<Image>().color = {0, 1, 0, 1};
    const RgbaImage small = render(kW, kH);
    const RgbaImage large = render(kW * 2, kH * 2);
    // The same canvas points in both pictures: the panel covers a quarter of the screen either way.
    EXPECT_EQ(countDiffering(small, kBlack, 0, 0, kW, kH), 160 * 90);
    // The counts are exact because the panel's edges fall on whole pixels at both scales: 160 by
    // 90 is 14400 pixels, and doubling both sides gives 57600.
    EXPECT_EQ(countDiffering(large, kBlack, 0, 0, kW * 2, kH * 2), 320 * 180);
    EXPECT_TRUE(near(at(large, 100, 60), {0, 1, 0, 1}));
    // x 60 is left of the panel's edge at 80. In the large picture it is column 120, against an
    // edge at 160.
    EXPECT_TRUE(near(at(large, 60, 60), kBlack));
}

}  // namespace
