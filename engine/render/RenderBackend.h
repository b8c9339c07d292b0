#pragma once

namespace engine {

class RenderSystem;

// Where frames go: the OpenGL backend in the game, the null backend in tests and horde-sim. A backend
// reads what the render system holds (cameras, renderers, particle systems) and draws it; it owns its
// device resources and only borrows the scene.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    /// A short name for logs ("null", "gl").
    virtual const char* name() const = 0;
    /// Draws one frame of `scene`: every camera by depth, lower first.
    virtual void drawFrame(const RenderSystem& scene) = 0;
};

}  // namespace engine
