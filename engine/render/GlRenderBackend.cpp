/*
 * Runs a frame: reads the bound framebuffer and the size, collects the scene into a draw list,
 * draws the cameras in depth order, then the overlay. Each camera first fills the shadow map, then
 * draws meshes, particles and lines into the target. The passes share the frame state and the
 * resource cache, whose idle copies are dealt with only after the last pass has drawn from them.
 */
#include "engine/render/GlRenderBackend.h"

#include <epoxy/gl.h>
#include <SDL.h>

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/GlRenderBackendImpl.h"
#include "engine/render/RenderSystem.h"

namespace engine {

bool GlRenderBackend::Impl::build(std::string& error) {
    return meshes.build(error) && shadows.build(error) && particles.build(error) && lines.build(error) &&
           overlayPass.build(error);
}

// The height must not be 0, as the aspect divides by it; drawFrame returns early in that case.
void GlRenderBackend::Impl::drawCamera(const Camera& camera, const RenderSystem& scene, unsigned int target, int w, int h,
                                       bool first) {
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    const glm::mat4 viewProj = camera.projectionMatrix(aspect) * camera.viewMatrix();
    glm::mat4 lightViewProj(1.0f);
    float texelWorld = 0.0f;
    // The order of the tests matters: the map is only requested when shadows are on and there is
    // something to draw. If it can't be had, the camera is drawn without shadows.
    const bool shadowsOn = settings.shadows && !list.items().empty() && shadows.ensureMap(settings.shadowMapSize);
    if (shadowsOn) {
        lightViewProj = shadows.fit(camera, aspect, frame, texelWorld);
        shadows.draw(lightViewProj, list.items(), frame);
    }
    // Target, viewport and depth mask are set after the shadow pass, so nothing it binds carries
    // over. The depth mask must be on before the clear, since glClear leaves depth untouched while
    // it is off.
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, w, h);
    glDepthMask(GL_TRUE);
    if (first) {
        const glm::vec4 c = camera.clearColor;
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        // Later cameras draw over the picture so far; old depths would hide their surfaces.
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    meshes.draw(camera, viewProj, lightViewProj, texelWorld, shadowsOn ? shadows.texture() : 0, list.items(),
                list.lights(), frame);
    particles.draw(camera, scene, viewProj, frame);
    lines.draw(camera, list.lines(), viewProj, h, frame);
    ++stats.cameras;
}

GlRenderBackend::GlRenderBackend() : impl_(std::make_unique<Impl>()) {}

GlRenderBackend::~GlRenderBackend() = default;

std::unique_ptr<GlRenderBackend> GlRenderBackend::create(std::string& error) {
    // Asking GL anything without a current context is undefined, so the check goes through SDL first.
    if (SDL_GL_GetCurrentContext() == nullptr) {
        error = "GL backend: no OpenGL context is current";
        return nullptr;
    }
    // The version is ten times the major plus the minor number: 33 is 3.3, and 32 is reported as
    // "3.2".
    if (epoxy_gl_version() < 33 || !epoxy_is_desktop_gl()) {
        error = "GL backend: needs desktop OpenGL 3.3, the context has " + std::to_string(epoxy_gl_version() / 10) +
                "." + std::to_string(epoxy_gl_version() % 10);
        return nullptr;
    }
    std::unique_ptr<GlRenderBackend> backend(new GlRenderBackend());
    if (!backend->impl_->build(error)) return nullptr;
    // Colour blends as usual; alpha adds up towards opaque, so a read-back picture keeps alpha 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    return backend;
}

void GlRenderBackend::setViewportSize(int width, int height) {
    // A negative size becomes 0, which makes drawFrame take the size from the GL viewport.
    impl_->width = std::max(width, 0);
    impl_->height = std::max(height, 0);
}

void GlRenderBackend::setOverlay(OverlaySource* overlay) { impl_->overlay = overlay; }

GlRenderBackend::Settings& GlRenderBackend::settings() { return impl_->settings; }

const GlRenderBackend::FrameStats& GlRenderBackend::lastFrame() const { return impl_->stats; }

void GlRenderBackend::drawFrame(const RenderSystem& scene) {
    Impl& s = *impl_;
    s.stats = {};
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    const auto target = static_cast<GLuint>(bound);
    int w = s.width, h = s.height;
    if (w <= 0 || h <= 0) {
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        w = viewport[2];
        h = viewport[3];
    }
    // With no area to draw, the frame ends here with its counts at zero, before the scene is
    // collected.
    if (w <= 0 || h <= 0) return;
    s.frame.size = glm::vec2(w, h);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    s.list.collect(scene, s.cache);
    s.cameras.assign(scene.cameras().begin(), scene.cameras().end());
    // A stable sort keeps cameras of equal depth in the scene's order, so the one that clears the
    // colour doesn't change between frames.
    std::stable_sort(s.cameras.begin(), s.cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    // No camera would clear the target, so it is cleared to opaque black here and the overlay
    // doesn't land on an old picture.
    if (s.cameras.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, w, h);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (std::size_t i = 0; i < s.cameras.size(); ++i) s.drawCamera(*s.cameras[i], scene, target, w, h, i == 0);
    if (s.overlay != nullptr) s.overlayPass.draw(*s.overlay, w, h, s.frame);
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
    s.cache.endFrame();
}

}  // namespace engine
