/*
 * Keeps a number inside its bounds: the setters go through assign, which stores the clamped result
 * and reports whether it differed, and the notifying ones run the event only on that report.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Slider::clampToRange(float v) const {
    // std::clamp needs its lower bound first, while the stored pair may be reversed.
    const float lo = std::min(min_, max_), hi = std::max(min_, max_);
    if (std::isnan(v)) return lo;
    if (wholeNumbers) v = std::round(v);
    return std::clamp(v, lo, hi);
}

bool Slider::assign(float v) {
    const float c = clampToRange(v);
    if (c == value_) return false;
    value_ = c;
    return true;
}

void Slider::setRange(float min, float max) {
    min_ = std::isnan(min) ? 0.0f : min;
    max_ = std::isnan(max) ? min_ : max;
    if (assign(value_)) onValueChanged.invoke();
}

void Slider::setValue(float v) {
    if (assign(v)) onValueChanged.invoke();
}

void Slider::setValueWithoutNotify(float v) { assign(v); }

float Slider::normalizedValue() const {
    const float span = max_ - min_;
    // Reversed bounds make both differences negative, so the fraction stays in 0..1: bounds 10 and
    // 0 with value 4 give -6 / -10 = 0.6.
    return span == 0.0f ? 0.0f : (value_ - min_) / span;
}

void Slider::setNormalizedValue(float t) { setValue(min_ + (max_ - min_) * t); }

void Slider::onLoad() {
    // Level data writes the three numbers directly; bring the value into the range it was given.
    assign(value_);
}

void Slider::describe(Schema<Slider>& s) {
    s.inherit<Selectable>();
    s.field("minValue", &Slider::min_).field("maxValue", &Slider::max_).field("value", &Slider::value_)
     .field("wholeNumbers", &Slider::wholeNumbers).field("onValueChanged", &Slider::onValueChanged);
    s.op("setValue", &Slider::setValue);
}

}  // namespace engine
