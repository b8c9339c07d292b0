#pragma once
#include <glm/vec2.hpp>

#include "engine/core/Component.h"

namespace engine {

class Canvas;

// The UI layout of an object, beside its Transform: a rectangle placed relative to its parent's rect.
// The anchors are fractions of the parent's rect; when they meet, the rect has the size `sizeDelta`,
// otherwise it spans the anchors' gap plus `sizeDelta`. The pivot (a fraction of the rect itself) sits at
// the anchors' point plus `anchoredPosition`. The parent's rect is that of its RectTransform, or the
// whole canvas when the parent (or the object itself) carries the Canvas. Layout ignores the
// Transform's rotation and scale.
class RectTransform : public Component {
    HORDE_TYPE(RectTransform)
public:
    struct Rect {
        glm::vec2 min{0.0f};   ///< Bottom-left corner [canvas units].
        glm::vec2 max{0.0f};   ///< Top-right corner [canvas units].
        glm::vec2 size() const { return max - min; }
        glm::vec2 center() const { return (min + max) * 0.5f; }
        bool contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y; }
    };

    glm::vec2 anchorMin{0.5f};          ///< [fractions of the parent's rect]. Level data.
    glm::vec2 anchorMax{0.5f};          ///< [fractions of the parent's rect, >= anchorMin]. Level data.
    glm::vec2 pivot{0.5f};              ///< [fractions of this rect]. Level data.
    glm::vec2 anchoredPosition{0.0f};   ///< Pivot offset from the anchors [canvas units]. Level data.
    glm::vec2 sizeDelta{100.0f};        ///< Size beyond the anchors' gap [canvas units]. Level data.

    /// This rect inside a parent rect.
    Rect rectIn(const Rect& parent) const;
    /// This rect in canvas units, through the parents up to the canvas; from a zero rect when no
    /// canvas is above.
    Rect canvasRect() const;
    /// The nearest Canvas on this object or above it, or null.
    Canvas* canvas() const;

    static void describe(Schema<RectTransform>& s);
};

}  // namespace engine
