/*
 * Keeps an image's fill amount within 0 to 1 and registers its fields for level data.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// NaN is tested first because std::clamp would pass it through.
float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

// Clamped again on reading, because describe binds the raw field and bypasses the setter.
float Image::fillAmount() const { return clamp01(fillAmount_); }

void Image::setFillAmount(float amount) { fillAmount_ = clamp01(amount); }

void Image::describe(Schema<Image>& s) {
    s.inherit<Component>();
    s.field("sprite", &Image::sprite).field("color", &Image::color).field("type", &Image::type)
     .field("fillMethod", &Image::fillMethod).field("fillOrigin", &Image::fillOrigin)
     .field("fillClockwise", &Image::fillClockwise).field("fillAmount", &Image::fillAmount_);
    s.op("setFillAmount", &Image::setFillAmount);
}

}  // namespace engine
