#pragma once
// Private to the GL backend: the passes a frame is made of, and what they share.
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/render/GlFrame.h"
#include "engine/render/GlLinePass.h"
#include "engine/render/GlMeshPass.h"
#include "engine/render/GlOverlayPass.h"
#include "engine/render/GlParticlePass.h"
#include "engine/render/GlRenderBackend.h"
#include "engine/render/GlResourceCache.h"
#include "engine/render/GlSceneList.h"
#include "engine/render/GlShadowPass.h"

namespace engine {

class Camera;
class RenderSystem;

struct GlRenderBackend::Impl {
    Settings settings;
    FrameStats stats;
    int width = 0, height = 0;
    OverlaySource* overlay = nullptr;
    GlResourceCache cache;
    GlFrame frame{settings, stats, cache};

    GlSceneList list;
    GlShadowPass shadows;
    GlMeshPass meshes;
    GlParticlePass particles;
    GlLinePass lines;
    GlOverlayPass overlayPass;
    std::vector<const Camera*> cameras;

    /// Builds every pass's program and buffers; false with the first reason.
    bool build(std::string& error);
    /// One camera's passes into `target` (`first` clears the colour too).
    void drawCamera(const Camera& camera, const RenderSystem& scene, unsigned int target, int w, int h, bool first);
};

}  // namespace engine
