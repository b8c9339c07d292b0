/*
 * Turns the active UI objects into rectangles and triangles in a draw list. buildOverlay gathers
 * the outermost live canvases, sorts them by sorting order and passes each to drawObject, which
 * adds an object's own shapes and then recurses into its children. Rectangles come in canvas units
 * and are multiplied by the canvas's scale factor before they reach the list. canvases_ and
 * glyphs_ are working storage, cleared before each use.
 */
#include "engine/ui/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Texture.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

constexpr float kTau = glm::two_pi<float>();

// A component that is switched off counts as missing, so an object with a disabled Image is drawn
// as if it had none.
template <class T> T* live(const GameObject& o) {
    T* c = o.getComponent<T>();
    return c && c->isActiveAndEnabled() ? c : nullptr;
}

void findCanvases(GameObject& o, std::vector<Canvas*>& out) {
    if (!o.activeInHierarchy()) return;
    if (Canvas* c = live<Canvas>(o)) {
        out.push_back(c);   // canvases inside it are drawn as part of it
        return;
    }
    for (std::size_t i = 0; i < o.transform().childCount(); ++i) findCanvases(o.transform().child(i)->gameObject(), out);
}

/// Where a ray from the centre of [min, max] at `angle` leaves the rectangle.
glm::vec2 edgePoint(glm::vec2 min, glm::vec2 max, float angle) {
    const glm::vec2 c = (min + max) * 0.5f, half = (max - min) * 0.5f;
    const glm::vec2 d(std::cos(angle), std::sin(angle));
    // A ray almost parallel to an axis never meets the sides across it; the huge distance lets the
    // other axis win the min below. With half sizes 50 and 20, a ray at 45 degrees gives 70.7 and
    // 28.3, so it leaves through the top, 20 right of and 20 above the centre.
    const float tx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e30f;
    const float ty = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e30f;
    return c + d * std::min(tx, ty);
}

/// The image's rectangle cut to its fill: a pie as triangles, a bar as one rectangle.
void drawImage(const Image& image, glm::vec2 min, glm::vec2 max, glm::vec4 tint, UiDrawList& list) {
    const glm::vec4 color = image.color * tint;
    const Texture* tex = image.sprite ? image.sprite->texture : nullptr;
    glm::vec4 uv = image.sprite ? image.sprite->uvRect() : glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    if (image.type != Image::Type::Filled) {
        list.addRect(min, max, color, tex, uv);
        return;
    }
    const float f = image.fillAmount();
    if (f <= 0.0f) return;
    if (image.fillMethod == Image::FillMethod::Radial360) {
        auto uvAt = [&](glm::vec2 p) {
            // The lower limit on the size avoids dividing by zero for a rectangle without width or
            // height.
            const glm::vec2 t = (p - min) / glm::max(max - min, glm::vec2(1e-6f));
            return glm::vec2(uv.x + (uv.z - uv.x) * t.x, uv.y + (uv.w - uv.y) * t.y);
        };
        // Origin 0 is the bottom, then right, top and left; clockwise turns the angle down.
        const float start = -glm::half_pi<float>() + glm::half_pi<float>() * static_cast<float>(((image.fillOrigin % 4) + 4) % 4);
        const float dir = image.fillClockwise ? -1.0f : 1.0f;
        const float sweep = f * kTau;
        // Between two corners the rectangle's edge is straight, so the corners and the ends are enough.
        float cuts[6];
        // Six slots are enough: the start, up to four corners and the end.
        int n = 0;
        cuts[n++] = 0.0f;
        const glm::vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
        const glm::vec2 c = (min + max) * 0.5f;
        for (const glm::vec2& k : corners) {
            const float a = std::atan2(k.y - c.y, k.x - c.x);
            // Angle travelled from the start to this corner in the fill direction. fmod keeps the
            // sign, so a turn is added before the second one. Clockwise from the bottom of a
            // square, the lower left corner lies at 45 degrees, and the lower right comes out as
            // -45 and wraps to 315.
            const float s = std::fmod(std::fmod(dir * (a - start), kTau) + kTau, kTau);
            // Corners beyond the sweep are left out. A quarter fill of that square keeps only the
            // one at 45 degrees, giving cuts 0, 45, 90 and two triangles.
            if (s > 0.0f && s < sweep) cuts[n++] = s;
        }
        // The corners are not listed in fill order, and the fan needs rising angles. Slot 0 holds
        // the start, already the smallest, so sorting begins after it.
        for (int i = 2; i < n; ++i) {   // at most four corners: an insertion sort
            for (int j = i; j > 1 && cuts[j - 1] > cuts[j]; --j) std::swap(cuts[j - 1], cuts[j]);
        }
        cuts[n++] = sweep;
        const UiDrawList::Vertex center{c, uvAt(c), color};
        for (int i = 0; i + 1 < n; ++i) {
            const glm::vec2 a = edgePoint(min, max, start + dir * cuts[i]);
            const glm::vec2 b = edgePoint(min, max, start + dir * cuts[i + 1]);
            list.addTriangle(center, {a, uvAt(a), color}, {b, uvAt(b), color}, tex);
        }
        return;
    }
    const bool vertical = image.fillMethod == Image::FillMethod::Vertical;
    const bool fromFar = image.fillOrigin == 1;   // right, or top
    const int axis = vertical ? 1 : 0;
    glm::vec2 lo = min, hi = max;
    const float cut = (max[axis] - min[axis]) * f;
    // The texture is cut by the same share as the rectangle, so a bar uncovers its picture instead
    // of squeezing it. At 0.25 from the right, a bar from 0 to 200 covers 150 to 200 and, with
    // full texture coordinates, shows 0.75 to 1.
    const float uvSpan = (vertical ? uv.w - uv.y : uv.z - uv.x) * f;
    if (fromFar) {
        lo[axis] = max[axis] - cut;
        if (vertical) uv.y = uv.w - uvSpan; else uv.x = uv.z - uvSpan;
    } else {
        hi[axis] = min[axis] + cut;
        if (vertical) uv.w = uv.y + uvSpan; else uv.z = uv.x + uvSpan;
    }
    list.addRect(lo, hi, color, tex, uv);
}

}  // namespace

void UiRenderer::buildOverlay(UiDrawList& list, glm::vec2 screen) {
    Engine* engine = Engine::currentOrNull();
    if (engine == nullptr) return;
    // The pointers of the previous build may no longer be valid.
    canvases_.clear();
    engine->scenes().forEachScene([&](const Scene& s) {
        for (std::size_t i = 0; i < s.rootCount(); ++i) findCanvases(*s.root(i), canvases_);
    });
    // Stable, so canvases of equal order keep the order in which the scenes and hierarchy gave
    // them.
    std::stable_sort(canvases_.begin(), canvases_.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases_) {
        // Set before the scale factor is read and before drawObject asks for rectangles on this
        // canvas.
        c->setScreenSize(screen);
        drawObject(c->gameObject(), c->scaleFactor(), list);
    }
}

void UiRenderer::drawText(std::string_view text, int fontSize, glm::vec4 color, int alignment, glm::vec2 min,
                          glm::vec2 max, float scale, UiDrawList& list) {
    Font* font = Font::standard();
    if (font == nullptr || text.empty() || fontSize <= 0 || color.a <= 0.0f) return;
    const int a = std::clamp(alignment, 0, 8);
    // Alignment counts row by row in threes: 5, MiddleRight, gives column 2 and row 1. The casts
    // rely on the font's enums counting in the same order.
    const auto h = static_cast<Font::HAlign>(a % 3);
    const auto v = static_cast<Font::VAlign>(a / 3);
    glyphs_.clear();
    font->layout(text, static_cast<float>(fontSize) * scale, min, max, h, v, true, glyphs_);
    for (const Font::Quad& q : glyphs_) list.addRect(q.min, q.max, color, &font->atlas(), q.uv);
}

void UiRenderer::drawObject(const GameObject& o, float scale, UiDrawList& list) {
    if (!o.activeInHierarchy()) return;
    if (Canvas* nested = live<Canvas>(o)) {
        nested->setScreenSize(list.screen());
        // Replaces the outer scale instead of multiplying it. The parameter is a copy, so siblings
        // of the nested canvas keep the outer one.
        scale = nested->scaleFactor();
    }
    const RectTransform* rt = live<RectTransform>(o);
    // An object without a live RectTransform draws nothing itself, but its children are still
    // visited.
    if (rt != nullptr) {
        const RectTransform::Rect r = rt->canvasRect();
        glm::vec2 min = r.min * scale, max = r.max * scale;
        const Image* image = live<Image>(o);
        const Text* text = live<Text>(o);
        const Slider* slider = live<Slider>(o);
        const InputField* field = live<InputField>(o);
        // An object carrying several controls is drawn as one: slider first, then field, then
        // button.
        const Selectable* control = slider ? static_cast<const Selectable*>(slider)
                                   : field ? static_cast<const Selectable*>(field)
                                           : live<Button>(o);
        const float px = std::max(scale, 0.5f);   // one canvas unit on screen, for frames and padding
        bool textDone = false;

        if (slider) {
            list.addRect(min, max, trackColor);
            // A slider that cannot be moved is a meter: it keeps its colour rather than the greyed look.
            const glm::vec4 tint = slider->interactable ? slider->stateColor() : glm::vec4(1.0f);
            // On a slider an Image lends only its colour; its sprite is not drawn.
            const glm::vec4 fill = (image ? image->color : glm::vec4(1.0f, 0.75f, 0.1f, 1.0f)) * tint;
            const float t = slider->normalizedValue();
            // The border takes at most a fifth of the height on each side: with px at 1, a bar 30
            // high gets 2 and one 5 high gets 1.
            const float inset = std::min(2.0f * px, (max.y - min.y) * 0.2f);
            const glm::vec2 lo = min + inset, hi = max - inset;
            list.addRect(lo, {lo.x + (hi.x - lo.x) * t, hi.y}, fill);
            if (slider->interactable) {
                // The handle is centred on the end of the fill and stands out above and below: a
                // bar 20 high gets one 14 wide and 28 high.
                const float hw = (max.y - min.y) * 0.35f, x = lo.x + (hi.x - lo.x) * t;
                const float grow = (max.y - min.y) * 0.2f;
                list.addRect({x - hw, min.y - grow}, {x + hw, max.y + grow}, slider->stateColor());
            }
        } else if (field) {
            list.addRect(min, max, fieldColor * field->stateColor());
            // Uses the unscaled height because drawText applies the scale itself; a field 40 units
            // high gets size 22.
            const int size = text ? text->fontSize : static_cast<int>((r.max.y - r.min.y) * 0.55f);
            const glm::vec4 ink = text ? text->color : glm::vec4(0.08f, 0.08f, 0.1f, 1.0f);
            const int align = text ? static_cast<int>(text->alignment) : static_cast<int>(Text::Alignment::MiddleLeft);
            const glm::vec2 pad(8.0f * px, 2.0f * px);
            // The same string is drawn and measured, so the caret matches what is shown.
            const std::string shown = field->displayText();
            drawText(shown, size, ink, align, min + pad, max - pad, scale, list);
            if (field->isFocused()) {
                Font* font = Font::standard();
                const float w = font ? font->lineWidth(shown, static_cast<float>(size) * scale) : 0.0f;
                // The caret follows the text but stops at the right padding, so a long line cannot
                // push it out of the field.
                const float h = (max.y - min.y) * 0.6f, x = std::min(min.x + pad.x + w + px, max.x - pad.x);
                const float mid = (min.y + max.y) * 0.5f;
                list.addRect({x, mid - h * 0.5f}, {x + 2.0f * px, mid + h * 0.5f}, ink);
            }
            // Keeps the Text component's own string from being drawn over the field's.
            textDone = true;
        } else if (control) {
            // Only these copies sink with the press; the selection frame and the label below use
            // min and max and stay in place.
            glm::vec2 lo = min, hi = max;
            if (control->isPressed()) {
                lo.y -= 2.0f * px;   // a pressed button sinks
                hi.y -= 2.0f * px;
            }
            if (image) drawImage(*image, lo, hi, control->stateColor(), list);
            else list.addRect(lo, hi, panelColor * control->stateColor());
        } else if (image) {
            drawImage(*image, min, max, glm::vec4(1.0f), list);
        }
        // The frame shows where the pad's submit goes; a control outside navigation never takes it.
        if (control && control->interactable && control->navigation != Selectable::Navigation::None && control->isSelected()) {
            list.addFrame(min - 3.0f * px, max + 3.0f * px, 3.0f * px, selectionFrame);
        }
        if (text && !textDone) {
            drawText(text->text, text->fontSize, text->color, static_cast<int>(text->alignment), min, max, scale, list);
        }
    }
    for (std::size_t i = 0; i < o.transform().childCount(); ++i) drawObject(o.transform().child(i)->gameObject(), scale, list);
}

}  // namespace engine
