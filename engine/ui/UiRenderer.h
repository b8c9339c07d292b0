#pragma once
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Font.h"
#include "engine/render/OverlaySource.h"

namespace engine {

class Canvas;
class GameObject;
class UiDrawList;

// Draws the UI of every loaded scene as the overlay of the render backend. Each canvas (an active object
// carrying an enabled Canvas with no canvas above it) is laid out for the screen (its scale follows the
// window, from its reference resolution) and drawn in sorting order, lower first; inside a canvas the
// objects go parent before children, children in order, so later ones cover earlier ones.
//
// What each object shows:
//   Image        its sprite (or plain colour) over its rect; a filled image only its fill amount,
//                cut along x, along y or as a pie around the centre
//   Button       its Image (or a plain panel without one) tinted by the button's state colour; selected
//                it gets a light frame (unless its navigation is None), pressed it sinks a little
//   Slider       a dark track, the fill up to its value in its Image's colour, and a handle when it is
//                interactable
//   InputField   a light box, its display text (the Text beside it gives size and colour), a caret while
//                focused
//   Text         its text with the default font, aligned in its rect, wrapping at word breaks
//
// Borrows the scenes of the current engine during `buildOverlay`; owns nothing but scratch space.
class UiRenderer : public OverlaySource {
public:
    glm::vec4 trackColor{0.0f, 0.0f, 0.0f, 0.55f};       ///< Slider track, RGBA [0..1].
    glm::vec4 panelColor{0.22f, 0.24f, 0.28f, 0.92f};    ///< A button without an image, RGBA [0..1].
    glm::vec4 fieldColor{0.95f, 0.95f, 0.95f, 1.0f};     ///< Input field box, RGBA [0..1].
    glm::vec4 selectionFrame{1.0f, 1.0f, 1.0f, 0.9f};    ///< Frame round the selected control, RGBA [0..1].

    /// Appends every canvas of the loaded scenes for a screen of `screen` pixels; sets each canvas's
    /// screen size on the way, so pointer positions convert with the same scale.
    void buildOverlay(UiDrawList& list, glm::vec2 screen) override;

private:
    void drawObject(const GameObject& object, float scale, UiDrawList& list);
    void drawText(std::string_view text, int fontSize, glm::vec4 color, int alignment, glm::vec2 min, glm::vec2 max,
                  float scale, UiDrawList& list);

    std::vector<Canvas*> canvases_;
    std::vector<Font::Quad> glyphs_;
};

}  // namespace engine
