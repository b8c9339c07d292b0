#include "engine/render/GlShadowPass.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GlFrame.h"
#include "engine/render/GlShaderSources.h"

namespace engine {

GlShadowPass::~GlShadowPass() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (texture_) glDeleteTextures(1, &texture_);
}

bool GlShadowPass::build(std::string& error) { return program_.build("shadow", glsl::kShadowVs, glsl::kShadowFs, error); }

bool GlShadowPass::ensureMap(int size) {
    size = std::clamp(size, 256, 8192);
    if (texture_ && size_ == size) return true;
    if (!texture_) {
        glGenTextures(1, &texture_);
        glGenFramebuffers(1, &framebuffer_);
    }
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    size_ = size;
    if (!complete) Log::get().error("GL backend: shadow map of " + std::to_string(size) + " texels is incomplete; no shadows");
    return complete;
}

glm::mat4 GlShadowPass::fit(const Camera& camera, float aspect, const GlFrame& frame, float& texelWorld) const {
    const GlRenderBackend::Settings& settings = frame.settings;
    // The part of the view that gets shadows: the camera's frustum up to the shadow distance, cut to the
    // layer above the floor where things stand. A camera looking down on an arena sees far less floor
    // than its whole frustum holds, so the map's texels go where shadows fall.
    const float nearPlane = std::max(camera.nearClipPlane, 1e-3f);
    const float farPlane = std::clamp(std::min(camera.farClipPlane, settings.shadowDistance), nearPlane * 1.01f, 1e6f);
    const glm::mat4 slice = glm::perspective(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)), aspect,
                                             nearPlane, farPlane);
    const glm::mat4 toWorld = glm::inverse(slice * camera.viewMatrix());
    glm::vec3 corners[8];
    for (int c = 0; c < 8; ++c) {
        const glm::vec4 p = toWorld * glm::vec4((c & 1) ? 1.0f : -1.0f, (c & 2) ? 1.0f : -1.0f, (c & 4) ? 1.0f : -1.0f, 1.0f);
        corners[c] = glm::vec3(p) / p.w;
    }
    const float low = settings.groundHeight, high = settings.groundHeight + std::max(settings.shadowLayerHeight, 0.1f);
    glm::vec3 points[24];
    int count = 0;
    // The corners of (frustum and layer) lie on the frustum's edges: clip each edge to the layer.
    for (int a = 0; a < 8; ++a) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            if (a & bit) continue;
            const glm::vec3 p = corners[a], q = corners[a | bit];
            float t0 = 0.0f, t1 = 1.0f;
            const float dy = q.y - p.y;
            if (std::abs(dy) < 1e-6f) {
                if (p.y < low || p.y > high) continue;
            } else {
                float ta = (low - p.y) / dy, tb = (high - p.y) / dy;
                if (ta > tb) std::swap(ta, tb);
                t0 = std::max(t0, ta);
                t1 = std::min(t1, tb);
                if (t0 > t1) continue;
            }
            points[count++] = p + (q - p) * t0;
            if (count < 24) points[count++] = p + (q - p) * t1;
        }
    }
    if (count == 0) {   // the camera sees no floor: cover its whole slice
        for (const glm::vec3& c : corners) points[count++] = c;
    }

    const glm::vec3 dir = safeNormalize(settings.lightDirection, glm::vec3(0.0f, -1.0f, 0.0f));
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::mat4 lightView = glm::lookAt(glm::vec3(0.0f), dir, up);
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (int i = 0; i < count; ++i) {
        const glm::vec3 l = glm::vec3(lightView * glm::vec4(points[i], 1.0f));
        lo = glm::min(lo, l);
        hi = glm::max(hi, l);
    }
    // A square in whole units, its centre on whole texels: the map's scale changes only in steps and
    // its grid slides with the world, so shadow edges stand still while the camera moves.
    const float half = std::ceil(std::max(hi.x - lo.x, hi.y - lo.y) * 0.5f + 0.5f);
    texelWorld = 2.0f * half / static_cast<float>(size_);
    const float cx = std::floor((lo.x + hi.x) * 0.5f / texelWorld) * texelWorld;
    const float cy = std::floor((lo.y + hi.y) * 0.5f / texelWorld) * texelWorld;
    // Casters up to this far beyond the layer, towards the sun, still throw shadows into it.
    constexpr float kCasterReach = 60.0f;
    const glm::mat4 proj = glm::ortho(cx - half, cx + half, cy - half, cy + half, -hi.z - kCasterReach, -lo.z + 1.0f);
    return proj * lightView;
}

void GlShadowPass::draw(const glm::mat4& lightViewProj, const std::vector<GlSceneList::MeshItem>& items, GlFrame& frame) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, size_, size_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Both faces cast: planes and open meshes have no back to hide behind. A closed mesh (a model's
    // part) casts by its front faces alone, which halves what a crowd puts into the map.
    bool culling = false;
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    auto cast = [](const GlSceneList::MeshItem& item) -> const GlResourceCache::MeshBuffers& {
        return item.shadowBuffers ? *item.shadowBuffers : *item.buffers;
    };
    auto cull = [&culling](bool on) {
        if (on == culling) return;
        culling = on;
        if (on) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
    };
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    program_.use();
    const GlFrustum light(lightViewProj);
    // Nothing at or below the floor can shade anything above it; the floor itself covering the whole map
    // would be most of the pass's cost.
    const float floorTop = frame.settings.groundHeight + 1e-3f;
    order_.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const GlSceneList::MeshItem& item = items[i];
        if (!item.translucent && item.castsShadow && item.top > floorTop && light.sees(item.center, item.radius)) {
            order_.push_back(i);
        }
    }
    program_.set("uInstanced", 0);
    if (frame.settings.instancing) {
        // Depth alone: copies of one mesh go together whatever their materials.
        batch_.take(order_, [&](std::size_t i) { return GlInstanceBatch::Key{cast(items[i]).vertexArray, nullptr, false}; });
        for (std::size_t i : batch_.indices()) batch_.instances().push_back({items[i].model, glm::vec3(1.0f)});
        batch_.upload();
        program_.set("uLightViewProj", lightViewProj);
        program_.set("uInstanced", 1);
        for (const GlInstanceBatch::Run& run : batch_.runs()) {
            const GlSceneList::MeshItem& first = items[batch_.indices()[run.first]];
            cull(first.closed);
            batch_.draw(run, cast(first).vertexArray, cast(first).indexCount);
            frame.stats.shadowDraws += run.count;
        }
        program_.set("uInstanced", 0);
    }
    for (std::size_t index : order_) {
        const GlSceneList::MeshItem& item = items[index];
        cull(item.closed);
        program_.set("uMvp", lightViewProj * item.model);
        glBindVertexArray(cast(item).vertexArray);
        glDrawElements(GL_TRIANGLES, cast(item).indexCount, GL_UNSIGNED_INT, nullptr);
        ++frame.stats.shadowDraws;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    cull(false);
}

}  // namespace engine
