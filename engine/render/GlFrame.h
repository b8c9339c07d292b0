#pragma once
#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/GlRenderBackend.h"

namespace engine {

class Camera;
class GlProgram;
class GlResourceCache;

// What the passes of one GL frame share: the backend's settings and statistics, its resource copies, and
// the frame's size. Private to the GL backend; borrows everything it names for the length of a frame.
struct GlFrame {
    const GlRenderBackend::Settings& settings;
    GlRenderBackend::FrameStats& stats;
    GlResourceCache& cache;
    glm::vec2 size{1.0f};   ///< The viewport [pixels, > 0].

    /// The fog and vignette uniforms every program that colours the scene reads.
    void setFog(GlProgram& program, const Camera& camera) const;
    /// Blended, depth-tested drawing that leaves the depth buffer alone and shows both faces (sprites,
    /// strips); `endBlended` goes back to opaque drawing.
    static void beginBlended();
    static void endBlended();
};

/// The six planes of a view-projection, each as (normal, distance) with the inside positive.
struct GlFrustum {
    glm::vec4 planes[6];
    explicit GlFrustum(const glm::mat4& m);
    /// Whether a sphere [world centre, radius] reaches inside.
    bool sees(glm::vec3 center, float radius) const;
};

/// `v` at unit length, or `fallback` when `v` has (nearly) none.
inline glm::vec3 safeNormalize(glm::vec3 v, glm::vec3 fallback) {
    const float len = glm::length(v);
    return len > 1e-8f ? v / len : fallback;
}

}  // namespace engine
