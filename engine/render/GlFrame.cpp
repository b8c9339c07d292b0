/*
 * Sets the uniforms and blend state that the passes of a frame share, and tests spheres against
 * the view frustum. The frustum's planes are extracted once from a view-projection matrix and then
 * reused for each test.
 */
#include "engine/render/GlFrame.h"

#include <epoxy/gl.h>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/GlProgram.h"

namespace engine {

void GlFrame::setFog(GlProgram& p, const Camera& camera) const {
    p.set("uVignette", glm::vec3(size, std::clamp(settings.vignette, 0.0f, 1.0f)));
    p.set("uEye", camera.transform().position());
    p.set("uFogColor", glm::vec3(camera.clearColor));
    p.set("uFogDensity", std::max(settings.fogDensity, 0.0f));
}

void GlFrame::beginBlended() {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
}

void GlFrame::endBlended() {
    // Depth writes must be back on before the next depth clear, because the mask blocks clears
    // too.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

GlFrustum::GlFrustum(const glm::mat4& m) {
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]),
        r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    // r0 to r3 are the matrix rows. A point is inside when -w <= x <= w, so both (r3 + r0) and (r3
    // - r0) dotted with it are >= 0; y and z work alike.
    const glm::vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    // Unit normals make the plane equation a world distance, which sees() compares with the
    // radius.
    for (int i = 0; i < 6; ++i) planes[i] = p[i] / std::max(glm::length(glm::vec3(p[i])), 1e-12f);
}

// Conservative: a sphere outside near a frustum corner can still pass, but one that reaches inside
// is not rejected.
bool GlFrustum::sees(glm::vec3 c, float r) const {
    for (const glm::vec4& p : planes) {
        if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    }
    return true;
}

}  // namespace engine
