/*
 * Converts between screen pixels and canvas units through a single scale, which stays 1 until a
 * screen size is set.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Canvas::setScreenSize(glm::vec2 pixels) {
    screen_ = glm::vec2(std::max(pixels.x, 1.0f), std::max(pixels.y, 1.0f));
    screenSet_ = true;
}

// At a blend of 0.5, a 2560 by 720 screen against a 1280 by 720 reference gives sqrt(2) * 1, about
// 1.41.
float Canvas::scaleFactor() const {
    if (!screenSet_) return 1.0f;
    const float refW = std::max(referenceResolution.x, 1.0f), refH = std::max(referenceResolution.y, 1.0f);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending the ratios geometrically treats "twice as wide" and "half as high" alike.
    return std::pow(screen_.x / refW, 1.0f - m) * std::pow(screen_.y / refH, m);
}

glm::vec2 Canvas::screenToCanvas(glm::vec2 pixel) const {
    // The flip happens in pixels, before the division, because screenSize is in pixels.
    return glm::vec2(pixel.x, screenSize().y - pixel.y) / scaleFactor();
}

void Canvas::describe(Schema<Canvas>& s) {
    s.inherit<Component>();
    s.field("referenceResolution", &Canvas::referenceResolution)
     .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight).field("sortingOrder", &Canvas::sortingOrder);
}

}  // namespace engine
