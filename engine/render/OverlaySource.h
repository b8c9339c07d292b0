#pragma once
#include <glm/vec2.hpp>

namespace engine {

class UiDrawList;

// What draws over the 3D scene each frame (the UI). The render library cannot know the UI's types, so
// the UI implements this and the app hands it to the backend, which only borrows it.
class OverlaySource {
public:
    virtual ~OverlaySource() = default;
    /// Fills `list` (already cleared for the frame) for a screen of `screen` pixels.
    virtual void buildOverlay(UiDrawList& list, glm::vec2 screen) = 0;
};

}  // namespace engine
