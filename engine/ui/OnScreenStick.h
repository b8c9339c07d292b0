#pragma once
#include <glm/vec2.hpp>

#include "engine/core/Component.h"

namespace engine {

// The touch stick: a pointer that goes down within `radius` of the stick's centre takes hold of it, and
// while held the offset from the centre, divided by the radius and cut to unit length, is fed to the
// "Horizontal" and "Vertical" axes as the stick source of Input. Letting go, or the stick being
// switched off while held, feeds 0 to both. Positions are in canvas units (origin bottom-left, y up);
// the centre is that of the object's RectTransform, or the object's x and y without one.
class OnScreenStick : public Component {
    HORDE_TYPE(OnScreenStick)
public:
    float radius = 100.0f;   ///< Reach of the stick and full deflection [canvas units, > 0]. Level data.

    /// A pointer went down at `pos`; true when it took hold of the stick (within reach, while active).
    bool pointerDown(glm::vec2 pos);
    /// The holding pointer moved to `pos`; nothing when the stick is not held.
    void pointerDrag(glm::vec2 pos);
    /// The holding pointer went up.
    void pointerUp();

    bool isHeld() const { return held_; }
    /// The deflection last fed [each in -1..1, length <= 1].
    glm::vec2 value() const { return value_; }
    /// The stick's centre [canvas units].
    glm::vec2 center() const;

    static void describe(Schema<OnScreenStick>& s);

protected:
    void onDisable() override;

private:
    void feed(glm::vec2 v);

    bool held_ = false;
    glm::vec2 value_{0.0f};
};

}  // namespace engine
