#pragma once
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/render/GlInstanceBatch.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GlSceneList.h"

namespace engine {

class Camera;
struct GlFrame;

// The shadow map of the one directional light: a depth texture fitted each frame to the floor and what
// stands on it in the camera's view, and the pass that draws the casters into it. Private to the GL
// backend. Owns its program, texture and framebuffer; the context must be current whenever it is used
// or destroyed.
class GlShadowPass {
public:
    GlShadowPass() = default;
    ~GlShadowPass();
    GlShadowPass(const GlShadowPass&) = delete;
    GlShadowPass& operator=(const GlShadowPass&) = delete;

    /// Builds the program; false with the reason.
    bool build(std::string& error);
    /// Makes the map `size` texels a side [clamped to 256..8192]; false when the GL cannot draw into it.
    bool ensureMap(int size);
    /// The light's view-projection for `camera`; `texelWorld` gets a map texel's size [world units].
    glm::mat4 fit(const Camera& camera, float aspect, const GlFrame& frame, float& texelWorld) const;
    /// Draws the casters among `items` into the map.
    void draw(const glm::mat4& lightViewProj, const std::vector<GlSceneList::MeshItem>& items, GlFrame& frame);
    /// The depth texture for the lit shader's lookups (a GL texture name).
    unsigned int texture() const { return texture_; }

private:
    GlProgram program_;
    GlInstanceBatch batch_;
    std::vector<std::size_t> order_;
    unsigned int framebuffer_ = 0, texture_ = 0;
    int size_ = 0;
};

}  // namespace engine
