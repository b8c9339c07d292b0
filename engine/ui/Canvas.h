#pragma once
#include <glm/vec2.hpp>

#include "engine/core/Component.h"

namespace engine {

// The root of a UI layout. Its rect covers the whole screen in canvas units: the screen's pixels divided
// by a scale chosen so that `referenceResolution` fits, matching the width, the height or (between) a
// geometric blend of both. Canvas units have their origin at the bottom-left corner, y up.
class Canvas : public Component {
    HORDE_TYPE(Canvas)
public:
    glm::vec2 referenceResolution{1280.0f, 720.0f};   ///< Size the layout is made for [canvas units, > 0]. Level data.
    float matchWidthOrHeight = 0.5f;                  ///< [0 = match width .. 1 = match height]. Level data.
    int sortingOrder = 0;                             ///< Drawing order among canvases: higher on top.

    /// The screen the canvas is shown on [pixels, > 0]; the reference resolution until set.
    void setScreenSize(glm::vec2 pixels);
    glm::vec2 screenSize() const { return screenSet_ ? screen_ : referenceResolution; }
    /// Pixels per canvas unit [> 0].
    float scaleFactor() const;
    /// The canvas's extent [canvas units].
    glm::vec2 size() const { return screenSize() / scaleFactor(); }
    /// A screen point (pixels, origin top-left, y down, as windows report pointers) in canvas units.
    glm::vec2 screenToCanvas(glm::vec2 pixel) const;

    static void describe(Schema<Canvas>& s);

private:
    glm::vec2 screen_{0.0f};
    bool screenSet_ = false;
};

}  // namespace engine
