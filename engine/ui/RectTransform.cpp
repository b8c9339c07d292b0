/*
 * Computes UI rectangles in canvas units by recursing up the parents to a canvas, then placing
 * each rect inside the one above on the way back. Nothing is cached, so every call sees the
 * current anchors and screen size.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {

RectTransform::Rect canvasRectOf(const Canvas& c) { return {glm::vec2(0.0f), c.size()}; }

/// The rect that an object's children lay themselves out in.
RectTransform::Rect layoutRectOf(const GameObject& o) {
    // A canvas wins over a RectTransform on the same object, which ends the recursion.
    if (const Canvas* c = o.getComponent<Canvas>()) return canvasRectOf(*c);
    if (const RectTransform* rt = o.getComponent<RectTransform>()) return rt->canvasRect();
    return {};
}

}  // namespace

// Example along x: in a parent from 0 to 1280, anchors 0 and 1, sizeDelta -40 and pivot 0.5 give
// size 1240 and a pivot at 640, so the rect runs from 20 to 1260.
RectTransform::Rect RectTransform::rectIn(const Rect& parent) const {
    const glm::vec2 psize = parent.size();
    const glm::vec2 aMin = parent.min + anchorMin * psize;
    const glm::vec2 aMax = parent.min + anchorMax * psize;
    const glm::vec2 size = (aMax - aMin) + sizeDelta;
    const glm::vec2 pivotAt = aMin + (aMax - aMin) * pivot + anchoredPosition;
    Rect r;
    r.min = pivotAt - pivot * size;
    r.max = r.min + size;
    return r;
}

RectTransform::Rect RectTransform::canvasRect() const {
    if (const Canvas* c = getComponent<Canvas>()) return canvasRectOf(*c);
    const Transform* parent = transform().parent();
    // Without a parent the anchors all collapse onto the origin, leaving sizeDelta as the size.
    return rectIn(parent ? layoutRectOf(parent->gameObject()) : Rect{});
}

Canvas* RectTransform::canvas() const {
    for (const Transform* t = &transform(); t != nullptr; t = t->parent()) {
        if (Canvas* c = t->gameObject().getComponent<Canvas>()) return c;
    }
    return nullptr;
}

void RectTransform::describe(Schema<RectTransform>& s) {
    s.inherit<Component>();
    s.field("anchorMin", &RectTransform::anchorMin).field("anchorMax", &RectTransform::anchorMax)
     .field("pivot", &RectTransform::pivot).field("anchoredPosition", &RectTransform::anchoredPosition)
     .field("sizeDelta", &RectTransform::sizeDelta);
}

}  // namespace engine
