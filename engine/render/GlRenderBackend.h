#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/render/RenderBackend.h"

namespace engine {

class OverlaySource;

// The OpenGL 3.3 core backend. It draws into whatever framebuffer is bound when `drawFrame` runs (the
// window's, or an OffscreenContext's) at the viewport size it was given, and leaves that framebuffer
// bound. A frame, per camera by depth (the first clears to its colour, later ones only the depth):
//
//   1. a shadow map from the one directional light, fitted to the floor and what stands on it in view;
//   2. opaque meshes front to back, lit by the sun and a sky/ground ambient, with shadows, a darkening
//      towards the floor where surfaces meet it, the frame's strongest point lights in view (PointLight,
//      no shadows; only meshes within a light's reach pay for it), a renderer's own emission, and
//      distance fog in the camera's clear colour;
//   3. translucent meshes (material alpha below 1) back to front;
//   4. particles as camera-facing soft discs (or their material's texture), fading as they die;
//   5. line renderers as camera-facing strips coloured along their length;
//
// then the overlay (the UI) over everything. The vignette darkens the corners of the surfaces drawn
// (not of the bare clear colour), inside their own shaders rather than in a pass over the whole screen,
// which a software rasteriser would pay for at every pixel. Meshes are posed from their animators
// (AnimatorPose). Materials: "unlit" shows colour x texture as is; any other shader name is lit. A lit
// material maps its texture by box projection in the object's own scaled space at `texelsPerUnit`, in
// whole repeats per face, since level meshes are scaled primitives whose own coordinates would stretch
// one image over a whole wall; unlit materials use the mesh's coordinates.
//
// Owns its GL objects (programs, buffers, the shadow map, the mesh and texture copies); borrows the
// scene and the overlay. The context it was made in must be current in every call and when it is
// destroyed.
class GlRenderBackend : public RenderBackend {
public:
    /// The look of a frame; every value may change between frames.
    struct Settings {
        glm::vec3 lightDirection{-0.4f, -1.0f, 0.45f};   ///< Where the sunlight travels [any length > 0].
        glm::vec3 lightColor{1.05f, 0.95f, 0.82f};       ///< Sun [linear RGB, >= 0].
        glm::vec3 skyAmbient{0.34f, 0.38f, 0.46f};       ///< Light on upward faces [linear RGB, >= 0].
        glm::vec3 groundAmbient{0.20f, 0.17f, 0.15f};    ///< Light on downward faces [linear RGB, >= 0].
        bool shadows = true;                             ///< Draws the shadow map.
        int shadowMapSize = 1024;                        ///< [texels a side, 256..8192]
        float shadowDistance = 50.0f;                    ///< Reach of shadows from the camera [world units, > 0].
        /// Shadows fall within this height above the floor [world units, > 0].
        float shadowLayerHeight = 4.0f;
        float fogDensity = 0.009f;                       ///< Exponential fog by eye depth [1 / world units, >= 0].
        /// The floor's height [world y]: walls darken towards it, and what lies at or below it casts no shadow.
        float groundHeight = 0.0f;
        /// Height over which walls darken towards the floor [world units, >= 0; 0 = off].
        float contactShadeHeight = 0.9f;
        float vignette = 0.55f;                          ///< Darkening of the corners [0 = none .. 1].
        float texelsPerUnit = 16.0f;                     ///< Texture density of lit materials [texels / world unit, > 0].
        float minLinePixels = 2.0f;                      ///< Lines are never thinner on screen [pixels, >= 0].
        float minParticlePixels = 3.0f;                  ///< Particles are never smaller on screen [pixels, >= 0].
        /// Draws the copies of one mesh in one material (a crowd) in one instanced call (GlInstanceBatch).
        bool instancing = true;
    };

    /// What the last frame drew.
    struct FrameStats {
        std::size_t cameras = 0;         ///< Cameras drawn.
        std::size_t meshDraws = 0;       ///< Meshes drawn by the camera passes (an instanced call draws many).
        std::size_t instancedDraws = 0;  ///< Instanced calls among them, each a run of copies.
        std::size_t culled = 0;          ///< Meshes outside a camera's view.
        std::size_t shadowDraws = 0;     ///< Meshes drawn into the shadow map.
        std::size_t triangles = 0;       ///< Mesh triangles of the camera passes.
        std::size_t particles = 0;       ///< Particles drawn.
        std::size_t lineSegments = 0;    ///< Line segments drawn.
        std::size_t overlayTriangles = 0;   ///< Triangles of the overlay.
        std::size_t pointLights = 0;     ///< Point lights the camera passes drew, summed over cameras.
    };

    /// A backend for the current context; null with the reason when no GL 3.3 context is current or a
    /// shader does not build.
    static std::unique_ptr<GlRenderBackend> create(std::string& error);
    ~GlRenderBackend() override;

    const char* name() const override { return "gl"; }
    /// Sets the size frames are drawn at [pixels, > 0]; until it is set, the GL viewport at each frame.
    void setViewportSize(int width, int height);
    /// Draws the scene's cameras, then the overlay.
    void drawFrame(const RenderSystem& scene) override;
    /// The source of the layer over the scene (borrowed; null: none).
    void setOverlay(OverlaySource* overlay);

    Settings& settings();
    const FrameStats& lastFrame() const;

private:
    struct Impl;
    GlRenderBackend();
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
