/*
 * Checks that a slider keeps its value inside its range however the value or the range is changed,
 * and that its change event runs when the value really moves. Values arrive through the setters,
 * through a narrower range, or from level data written straight into the fields before the slider
 * goes live.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Slider.h"
#include "tests/support/Field.h"

namespace {

using namespace engine;

class SliderTest : public uitest::UiFixture {};

TEST_F(SliderTest, ValueIsClampedToTheRange) {
    // A reversed range such as 10 to 0 works as 0 to 10, so 4 stays and 11 becomes 10. NaN falls
    // to the minimum, and whole-number sliders round, so 3.6 becomes 4.
    struct Case { float min, max, set, expected; bool whole; };
    const Case cases[] = {
        {0, 1, 0.25f, 0.25f, false},
        {0, 1, 1.5f, 1.0f, false},
        {0, 1, -3.0f, 0.0f, false},
        {0, 1, std::numeric_limits<float>::quiet_NaN(), 0.0f, false},
        {0, 1, std::numeric_limits<float>::infinity(), 1.0f, false},
        {-5, 5, -7.0f, -5.0f, false},
        {10, 0, 4.0f, 4.0f, false},     // bounds given the wrong way round
        {10, 0, 11.0f, 10.0f, false},
        {0, 10, 3.6f, 4.0f, true},
        {0, 10, 12.2f, 10.0f, true},
    };
    for (const Case& c : cases) {
        auto& s = make("Combo").addComponent<Slider>();
        s.wholeNumbers = c.whole;
        s.setRange(c.min, c.max);
        s.setValue(c.set);
        EXPECT_FLOAT_EQ(s.value(), c.expected) << "[" << c.min << ", " << c.max << "] set " << c.set;
    }
}

TEST_F(SliderTest, NarrowingTheRangeMovesTheValueAndEveryChangeRunsTheEvent) {
    auto& s = make("Combo").addComponent<Slider>();
    bind(s.onValueChanged, "Hit");
    s.setValue(0.8f);
    EXPECT_EQ(counter->hits, 1);
    s.setValue(0.8f);
    EXPECT_EQ(counter->hits, 1) << "no change, no event";
    s.setMaxValue(0.5f);
    EXPECT_FLOAT_EQ(s.value(), 0.5f);
    // Moving the value from 0.8 to 0.5 through the range counts as a change and runs the event.
    EXPECT_EQ(counter->hits, 2);
    s.setValueWithoutNotify(0.1f);
    EXPECT_FLOAT_EQ(s.value(), 0.1f);
    EXPECT_EQ(counter->hits, 2);
    // 0.1 in a range from 0 to 0.5 is a fifth of the way.
    EXPECT_FLOAT_EQ(s.normalizedValue(), 0.2f);
    s.setNormalizedValue(1.0f);
    EXPECT_FLOAT_EQ(s.value(), 0.5f);
}

TEST_F(SliderTest, AValueFromLevelDataOutsideTheRangeIsClampedOnLoad) {
    GameObject& o = make("Combo");
    // Inactive while the fields are written, as with level data; activation then clamps 7 to the
    // new maximum of 3.
    o.setActive(false);
    auto& s = o.addComponent<Slider>();
    testsupport::field<float>(s, "maxValue") = 3.0f;
    testsupport::field<float>(s, "value") = 7.0f;
    o.setActive(true);
    EXPECT_FLOAT_EQ(s.maxValue(), 3.0f);
    EXPECT_FLOAT_EQ(s.value(), 3.0f);
}

}  // namespace
