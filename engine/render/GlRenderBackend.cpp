/*
 * Renders a frame of the scene with OpenGL into the framebuffer bound at the time. drawFrame has
 * collect turn the renderers into flat lists of meshes, rigs and lines, runs drawCamera for the
 * cameras in depth order and lays the overlay on top. For a camera the shadow map comes first,
 * then the meshes, then the particles and lines that test against the depth the meshes left. The
 * passes share Impl's scratch vectors, instance batch, resource cache and statistics. create must
 * succeed first, and its context must be current for later frames and for destruction.
 */
#include "engine/render/GlRenderBackend.h"

#include <epoxy/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/AnimatorPose.h"
#include "engine/render/Camera.h"
#include "engine/render/GlInstanceBatch.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GlResourceCache.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/OverlaySource.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/UiDrawList.h"

namespace engine {

namespace {

// ---- shaders ----------------------------------------------------------------------------------------

const char* kStandardVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aModel;   // per instance while uInstanced is 1 (GlInstanceBatch)
layout(location = 7) in vec3 aScale;
uniform int uInstanced;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform vec3 uScale;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uNormalOffset;
uniform mat4 uView;
out float vDepth;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec3 vLocal;
out vec3 vLocalNormal;
out vec4 vLightPos;
flat out vec3 vScale;   // one value a mesh: the repeats per face must not vary across it
void main() {
    mat4 model = uInstanced == 1 ? aModel : uModel;
    vec4 world = model * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = normalize((uInstanced == 1 ? transpose(inverse(mat3(model))) : uNormalMat) * aNormal);
    vScale = uInstanced == 1 ? aScale : uScale;
    vUv = aUv;
    vLocal = aPos;
    vLocalNormal = aNormal;
    // Looking the shadow up a little off the surface keeps lit faces from shadowing themselves.
    vLightPos = uLightViewProj * vec4(world.xyz + vNormal * uNormalOffset, 1.0);
    // Eye depth is affine in the position, so it interpolates exactly; fog needs no distance per pixel.
    vDepth = -(uView * world).z;
    gl_Position = uViewProj * world;
}
)";

// The corners darken, drawn into each surface rather than as a pass of its own over the whole screen.
// Shared by the shaders that colour the scene; `withVignette` puts it where a source says "#pragma vignette".
const char* kVignetteGlsl = R"(uniform vec3 uVignette;   // screen width, height, strength
float vignette() {
    vec2 q = gl_FragCoord.xy / uVignette.xy - 0.5;
    q.x *= uVignette.x / uVignette.y;
    float t = clamp((dot(q, q) - 0.16) * 1.08, 0.0, 1.0);   // from radius 0.4 to about 1.05
    return 1.0 - t * t * uVignette.z;
}
)";

// GLSL wants #version first, so the shared function cannot simply be put in front; it replaces the
// marker line instead. The first marker is replaced, and a source without one comes back
// unchanged.
std::string withVignette(const char* source) {
    static const std::string marker = "#pragma vignette\n";
    std::string s(source);
    const std::size_t at = s.find(marker);
    if (at != std::string::npos) s.replace(at, marker.size(), kVignetteGlsl);
    return s;
}

// boxUv picks the face by the largest axis of the local normal and rounds its repeats to a whole
// number of at least 1: a face 5 units wide with a repeat of 2 gives floor(2.5 + 0.5) = 3, so the
// texture ends evenly at the edges. A point outside the shadow map counts as lit. The contact
// factor scales the ambient light alone, from 0.55 at the floor to 1 at uContactHeight, where the
// normal's y is below 0.5.
const char* kStandardFs = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec3 vLocal;
in vec3 vLocalNormal;
in vec4 vLightPos;
in float vDepth;
flat in vec3 vScale;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform vec4 uColor;
uniform int uLit;
uniform int uBoxMap;
uniform vec3 uMeshMin;
uniform vec3 uMeshSize;
uniform vec2 uRepeat;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform int uShadows;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uGroundY;
uniform float uContactHeight;
out vec4 oColor;
#pragma vignette

vec2 boxUv() {
    vec3 f = (vLocal - uMeshMin) / max(uMeshSize, vec3(1e-5));
    vec3 ext = uMeshSize * vScale;
    vec3 a = abs(vLocalNormal);
    vec2 c;
    vec2 e;
    if (a.x >= a.y && a.x >= a.z) { c = vec2(vLocalNormal.x > 0.0 ? f.z : 1.0 - f.z, f.y); e = ext.zy; }
    else if (a.y >= a.z) { c = vec2(f.x, vLocalNormal.y > 0.0 ? 1.0 - f.z : f.z); e = ext.xz; }
    else { c = vec2(vLocalNormal.z > 0.0 ? 1.0 - f.x : f.x, f.y); e = ext.xy; }
    vec2 n = max(vec2(1.0), floor(e / max(uRepeat, vec2(1e-3)) + 0.5));
    return c * n;
}

float shadowAt() {
    if (uShadows == 0) return 1.0;
    vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // One lookup: the comparison filters 2 x 2 texels, which softens edges enough at this map size, and
    // each further tap costs about a millisecond a frame on a software rasteriser.
    return texture(uShadowMap, p);
}

void main() {
    vec4 albedo = uColor * texture(uTex, uBoxMap == 1 ? boxUv() : vUv);
    vec3 color = albedo.rgb;
    if (uLit == 1) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        float ndl = max(dot(n, uToLight), 0.0);
        float lit = ndl > 0.0 ? ndl * shadowAt() : 0.0;
        vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
        // Walls darken towards the floor, which hides the sky from them.
        float contact = 1.0;
        if (uContactHeight > 0.0 && n.y < 0.5) contact = mix(0.55, 1.0, clamp((vWorld.y - uGroundY) / uContactHeight, 0.0, 1.0));
        color = albedo.rgb * (ambient * contact + uLightColor * lit);
    }
    float fog = 1.0 - exp(-uFogDensity * vDepth);
    oColor = vec4(mix(color, uFogColor, fog) * vignette(), albedo.a);
}
)";

// For a single mesh, light and model matrices arrive multiplied in uMvp; for copies the model
// comes from the instance, so the light matrix is passed alone. Locations 0 and 3 match the
// standard shader, as both draw from the same vertex arrays.
const char* kShadowVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 aModel;   // per instance while uInstanced is 1 (GlInstanceBatch)
uniform int uInstanced;
uniform mat4 uMvp;
uniform mat4 uLightViewProj;
void main() { gl_Position = (uInstanced == 1 ? uLightViewProj * aModel : uMvp) * vec4(aPos, 1.0); }
)";

// The body is empty because depth is written without it and the shadow framebuffer has no colour
// attachment.
const char* kShadowFs = R"(#version 330 core
void main() {}
)";

// The corners run from -1 to 1 and are scaled by half the size, so the size is the full edge: 2
// reaches 1 unit from the centre along uRight and uUp.
const char* kParticleVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenterSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vec3 world = aCenterSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * (0.5 * aCenterSize.w);
    vCorner = aCorner;
    vColor = aColor;
    vWorld = world;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// Without a texture the quad becomes a disc, solid to radius 0.45 and clear from radius 1, which
// cuts off the corners at radius 1.41. Fog goes by the distance to uEye here, while the standard
// shader uses view depth.
const char* kParticleFs = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTex;
uniform int uTextured;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 oColor;
#pragma vignette
void main() {
    vec4 c = vColor;
    if (uTextured == 1) c *= texture(uTex, vCorner * 0.5 + 0.5);
    else c.a *= 1.0 - smoothstep(0.45, 1.0, length(vCorner));
    if (c.a < 0.004) discard;
    float fog = 1.0 - exp(-uFogDensity * length(vWorld - uEye));
    oColor = vec4(mix(c.rgb, uFogColor, fog) * vignette(), c.a);
}
)";

const char* kLineVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vColor = aColor;
    vWorld = aPos;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kLineFs = R"(#version 330 core
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 oColor;
#pragma vignette
void main() {
    // Shots glow: fog only takes half of them.
    float fog = 0.5 * (1.0 - exp(-uFogDensity * length(vWorld - uEye)));
    oColor = vec4(mix(vColor.rgb, uFogColor, fog) * vignette(), vColor.a);
}
)";

// Maps pixels to clip space: on a screen 800 wide, x = 200 becomes 200 / 800 * 2 - 1 = -0.5. Y is
// not flipped, so 0 is the bottom edge.
const char* kOverlayVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kOverlayFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = vColor * texture(uTex, vUv); }
)";

// ---- frame data -------------------------------------------------------------------------------------

const Material& defaultMaterial() {
    // Built on first use and kept until the program ends, so items may hold its address like that
    // of a scene material.
    static const Material m = [] {
        Material d;
        d.setName("(default)");
        d.color = glm::vec4(0.8f, 0.8f, 0.8f, 1.0f);
        return d;
    }();
    return m;
}

/// The animator whose rig the object belongs to: the nearest live one on it or above it.
const Animator* rigAnimator(const GameObject& o) {
    // A disabled animator does not end the search; the walk goes on to its parents and yields null
    // when none is active.
    for (const Transform* t = &o.transform(); t != nullptr; t = t->parent()) {
        if (const Animator* a = t->gameObject().getComponent<Animator>()) {
            if (a->isActiveAndEnabled()) return a;
        }
    }
    return nullptr;
}

// One entry per animator met in a frame. frame and inverse are taken when it is first met, feet
// sinks as its models come in, and pose is computed when all of them have been seen.
struct Rig {
    const Animator* animator = nullptr;
    glm::mat4 frame{1.0f};
    glm::mat4 inverse{1.0f};
    float feet = std::numeric_limits<float>::max();   ///< Lowest point of the rig's models [animator space].
    glm::mat4 pose{1.0f};
};

// One mesh to draw this frame, rebuilt by collect. Its pointers are borrowed from the scene, the
// cache or the default material, so they must not be used beyond the frame.
struct MeshItem {
    const MeshRenderer* renderer = nullptr;
    const GlResourceCache::MeshBuffers* buffers = nullptr;
    const Material* material = nullptr;
    glm::mat4 model{1.0f};
    glm::vec3 center{0.0f};   ///< Bounding sphere [world].
    float radius = 0.0f;
    float top = 0.0f;         ///< Highest point [world y].
    // Index into rigs, or -1 without one; an index because the vector may reallocate while it
    // grows.
    int rig = -1;
    bool lit = true;
    bool translucent = false;
    bool mirrored = false;
    float depth = 0.0f;       ///< Distance from the camera, for sorting.
};

// The attribute offsets and stride in build follow this layout; change both together.
struct LineVertex {
    glm::vec3 position;
    glm::vec4 color;
};

struct ParticleInstance {
    glm::vec4 centerSize;   ///< World centre and size.
    glm::vec4 color;
};

struct ParticleRef {
    float depth;
    const Texture* texture;
    ParticleInstance instance;
};

/// The six planes of a view-projection, each as (normal, distance) with the inside positive.
struct Frustum {
    glm::vec4 planes[6];
    // Clip space keeps a point when -w <= x <= w, and likewise for y and z, so adding a row to the
    // w row or subtracting it gives a plane. glm stores columns first, hence m[column][row].
    // Dividing by the normal's length puts the distance in world units, which sees can compare
    // with a radius.
    explicit Frustum(const glm::mat4& m) {
        const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]),
            r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
        const glm::vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
        for (int i = 0; i < 6; ++i) planes[i] = p[i] / std::max(glm::length(glm::vec3(p[i])), 1e-12f);
    }
    // The sphere is out when it lies wholly behind one plane: at distance -3 a radius of 2 is
    // culled and one of 4 stays. Near the frustum's corners a sphere outside may pass, which costs
    // a draw but loses nothing.
    bool sees(glm::vec3 c, float r) const {
        for (const glm::vec4& p : planes) {
            if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
        }
        return true;
    }
};

// The fallback covers a vector too short to give a direction, such as a light direction of zero,
// where the division would yield NaN.
glm::vec3 safeNormalize(glm::vec3 v, glm::vec3 fallback) {
    const float len = glm::length(v);
    return len > 1e-8f ? v / len : fallback;
}

}  // namespace

// ---- the backend ------------------------------------------------------------------------------------

struct GlRenderBackend::Impl {
    Settings settings;
    FrameStats stats;
    int width = 0, height = 0;
    glm::vec2 frameSize{1.0f};   ///< This frame's viewport [pixels].
    OverlaySource* overlay = nullptr;
    GlResourceCache cache;
    GlProgram standard, shadow, particle, line, ui;
    GlInstanceBatch batch;

    GLuint shadowFramebuffer = 0, shadowTexture = 0;
    // Side of the texture as allocated, after clamping; fitShadow and drawShadows use this, not
    // the setting.
    int shadowSize = 0;
    GLuint particleVao = 0, cornerVbo = 0, instanceVbo = 0;
    GLuint lineVao = 0, lineVbo = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;

    std::vector<MeshItem> items;
    std::vector<Rig> rigs;
    std::vector<const LineRenderer*> lines;
    std::vector<const Camera*> cameras;
    std::vector<std::size_t> order;
    std::vector<LineVertex> lineVertices;
    std::vector<glm::vec3> linePoints;
    std::vector<ParticleRef> particles;
    std::vector<ParticleInstance> instances;
    UiDrawList overlayList;

    Impl() = default;
    // GL ignores the name 0 in these deletions, so a backend whose build failed early can be
    // destroyed too. The programs are members and are deleted after this body, so the context must
    // stay current until they are gone.
    ~Impl() {
        if (shadowFramebuffer) glDeleteFramebuffers(1, &shadowFramebuffer);
        if (shadowTexture) glDeleteTextures(1, &shadowTexture);
        const GLuint vaos[] = {particleVao, lineVao, uiVao};
        const GLuint buffers[] = {cornerVbo, instanceVbo, lineVbo, uiVbo, uiIbo};
        glDeleteVertexArrays(3, vaos);
        glDeleteBuffers(5, buffers);
    }

    bool build(std::string& error);
    bool ensureShadowMap(int size);
    void collect(const RenderSystem& scene);
    void drawCamera(const Camera& camera, const RenderSystem& scene, GLuint target, int w, int h, bool first);
    glm::mat4 fitShadow(const Camera& camera, float aspect, float& texelWorld) const;
    void drawShadows(const glm::mat4& lightViewProj);
    void drawMeshes(const Camera& camera, const glm::mat4& viewProj, const glm::mat4& lightViewProj, float texelWorld,
                    bool shadowsOn);
    void drawParticles(const Camera& camera, const RenderSystem& scene, const glm::mat4& viewProj);
    void drawLines(const Camera& camera, const glm::mat4& viewProj, int h);
    void drawOverlay(int w, int h);
    /// The fog and vignette uniforms every scene program shares.
    void setFog(GlProgram& p, const Camera& camera) const;
};

// The programs come first, so a shader that fails to compile ends the build before any buffer
// exists; || stops at the first failure and error holds that one's log.
bool GlRenderBackend::Impl::build(std::string& error) {
    if (!standard.build("standard", kStandardVs, withVignette(kStandardFs).c_str(), error) ||
        !shadow.build("shadow", kShadowVs, kShadowFs, error) ||
        !particle.build("particle", kParticleVs, withVignette(kParticleFs).c_str(), error) ||
        !line.build("line", kLineVs, withVignette(kLineFs).c_str(), error) ||
        !ui.build("overlay", kOverlayVs, kOverlayFs, error)) {
        return false;
    }
    standard.use();
    standard.set("uTex", 0);
    standard.set("uShadowMap", 1);
    particle.use();
    particle.set("uTex", 0);
    ui.use();
    ui.set("uTex", 0);

    // Particles: one quad of corners, then per-instance centre, size and colour.
    glGenVertexArrays(1, &particleVao);
    glGenBuffers(1, &cornerVbo);
    glGenBuffers(1, &instanceVbo);
    glBindVertexArray(particleVao);
    const float corners[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
    glBindBuffer(GL_ARRAY_BUFFER, cornerVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // glVertexAttribPointer captures the array buffer bound at that moment: attribute 0 reads the
    // corners, while 1 and 2 read the instance buffer bound next.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                          reinterpret_cast<const void*>(offsetof(ParticleInstance, color)));
    glVertexAttribDivisor(2, 1);

    glGenVertexArrays(1, &lineVao);
    glGenBuffers(1, &lineVbo);
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                          reinterpret_cast<const void*>(offsetof(LineVertex, color)));

    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glGenBuffers(1, &uiIbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    // The vertex array records this binding, so uiVao must already be bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    using V = UiDrawList::Vertex;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<const void*>(offsetof(V, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<const void*>(offsetof(V, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<const void*>(offsetof(V, color)));

    glBindVertexArray(0);
    return true;
}

// Reuses the texture while the clamped size is unchanged; a setting of 100 gives 256. For a new
// size the same texture and framebuffer names get fresh storage. The shadow framebuffer stays
// bound afterwards, so drawCamera binds its own target later.
bool GlRenderBackend::Impl::ensureShadowMap(int size) {
    size = std::clamp(size, 256, 8192);
    if (shadowTexture && shadowSize == size) return true;
    if (!shadowTexture) {
        glGenTextures(1, &shadowTexture);
        glGenFramebuffers(1, &shadowFramebuffer);
    }
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // With the compare mode below, linear filtering blends the results of the depth comparisons
    // instead of the depths, which softens the edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // A comparison gives 1, lit, when the point is no farther from the light than the depth stored
    // there.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    // There is no colour attachment, and OpenGL 3.3 counts the framebuffer as incomplete if a draw
    // or read buffer still names one.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    shadowSize = size;
    if (!complete) Log::get().error("GL backend: shadow map of " + std::to_string(size) + " texels is incomplete; no shadows");
    return complete;
}

// Works in two rounds. The first gathers lines and meshes and lowers the feet of the rigs corner
// by corner; the second needs the finished feet to pose the rigs, then derives the bounds from the
// posed matrices. A single round would pose a rig from its first model alone. It runs once a
// frame, so all cameras share the result.
void GlRenderBackend::Impl::collect(const RenderSystem& scene) {
    items.clear();
    rigs.clear();
    lines.clear();
    for (const Renderer* r : scene.renderers()) {
        if (const auto* line = dynamic_cast<const LineRenderer*>(r)) {
            // At least two points make a segment, and drawLines divides by the count minus one.
            if (line->positionCount() >= 2) lines.push_back(line);
            continue;
        }
        const auto* mr = dynamic_cast<const MeshRenderer*>(r);
        if (mr == nullptr) continue;
        const Mesh* mesh = mr->mesh();
        if (mesh == nullptr) continue;
        const GlResourceCache::MeshBuffers* buffers = cache.mesh(*mesh);
        if (buffers == nullptr) continue;
        MeshItem item;
        item.renderer = mr;
        item.buffers = buffers;
        item.material = mr->material() ? mr->material() : &defaultMaterial();
        item.model = mr->transform().localToWorld();
        // Any shader name other than "unlit" is lit. Translucency goes by the material colour's
        // alpha; a texture's alpha does not make a mesh blend.
        item.lit = item.material->shader != "unlit";
        item.translucent = item.material->color.a < 0.999f;
        if (const Animator* a = rigAnimator(mr->gameObject())) {
            auto found = std::find_if(rigs.begin(), rigs.end(), [&](const Rig& g) { return g.animator == a; });
            if (found == rigs.end()) {
                Rig rig;
                rig.animator = a;
                rig.frame = a->transform().localToWorld();
                rig.inverse = glm::inverse(rig.frame);
                rigs.push_back(rig);
                // push_back may move the vector's storage, so the iterator is taken anew.
                found = rigs.end() - 1;
            }
            item.rig = static_cast<int>(found - rigs.begin());
            // The rig pivots at its feet: the lowest corner of its models, unposed, in the animator's frame.
            const glm::mat4 toRig = found->inverse * item.model;
            for (int c = 0; c < 8; ++c) {
                // The bits of c choose the low or high side of an axis: c = 5, binary 101, takes
                // high x, low y and high z.
                const glm::vec3 corner = buffers->boundsMin + buffers->boundsSize * glm::vec3(c & 1, (c >> 1) & 1, (c >> 2) & 1);
                found->feet = std::min(found->feet, (toRig * glm::vec4(corner, 1.0f)).y);
            }
        }
        items.push_back(item);
    }
    for (Rig& rig : rigs) {
        const float feet = rig.feet == std::numeric_limits<float>::max() ? 0.0f : rig.feet;
        rig.pose = AnimatorPose::matrix(AnimatorPose::of(*rig.animator), rig.frame, feet);
    }
    for (MeshItem& item : items) {
        // The pose multiplies from the left, so it acts in world space on the model as already
        // placed.
        if (item.rig >= 0) item.model = rigs[static_cast<std::size_t>(item.rig)].pose * item.model;
        const glm::vec3 localCenter = item.buffers->boundsMin + item.buffers->boundsSize * 0.5f;
        item.center = glm::vec3(item.model * glm::vec4(localCenter, 1.0f));
        const glm::mat3 m(item.model);
        // Under uneven scale the largest axis decides, so the sphere still holds the box: scales
        // 1, 3 and 2 multiply the radius by 3.
        const float scale = std::max({glm::length(m[0]), glm::length(m[1]), glm::length(m[2])});
        item.radius = glm::length(item.buffers->boundsSize) * 0.5f * scale;
        const glm::vec3 half = item.buffers->boundsSize * 0.5f;
        // m[c][1] is how far local axis c rises in world y, so the sum is half the height of the
        // box as turned. With half sizes 1, 2 and 1 the top is 2 above the centre when upright and
        // 1 after a quarter turn about z.
        item.top = item.center.y + std::abs(m[0][1]) * half.x + std::abs(m[1][1]) * half.y + std::abs(m[2][1]) * half.z;
        // A negative determinant means that an odd number of axes is mirrored, as with scale (-1,
        // 1, 1), which reverses the winding that setMaterial allows for.
        item.mirrored = glm::determinant(m) < 0.0f;
    }
}

// Returns the light's view-projection and sets texelWorld, the world size of one map texel. It
// divides by shadowSize, so ensureShadowMap must have run.
glm::mat4 GlRenderBackend::Impl::fitShadow(const Camera& camera, float aspect, float& texelWorld) const {
    // The part of the view that gets shadows: the camera's frustum up to the shadow distance, cut to the
    // layer above the floor where things stand. A camera looking down on an arena sees far less floor
    // than its whole frustum holds, so the map's texels go where shadows fall.
    const float nearPlane = std::max(camera.nearClipPlane, 1e-3f);
    // The lower limit keeps the far plane beyond the near one even with a shadow distance of 0, so
    // the slice can be inverted.
    const float farPlane = std::clamp(std::min(camera.farClipPlane, settings.shadowDistance), nearPlane * 1.01f, 1e6f);
    const glm::mat4 slice = glm::perspective(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)), aspect,
                                             nearPlane, farPlane);
    const glm::mat4 toWorld = glm::inverse(slice * camera.viewMatrix());
    glm::vec3 corners[8];
    for (int c = 0; c < 8; ++c) {
        // Bits 0, 1 and 2 of c choose the side in x, y and z, so corners that differ in one bit
        // share an edge. Dividing by w undoes the perspective.
        const glm::vec4 p = toWorld * glm::vec4((c & 1) ? 1.0f : -1.0f, (c & 2) ? 1.0f : -1.0f, (c & 4) ? 1.0f : -1.0f, 1.0f);
        corners[c] = glm::vec3(p) / p.w;
    }
    const float low = settings.groundHeight, high = settings.groundHeight + std::max(settings.shadowLayerHeight, 0.1f);
    glm::vec3 points[24];
    int count = 0;
    // The corners of (frustum and layer) lie on the frustum's edges: clip each edge to the layer.
    for (int a = 0; a < 8; ++a) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            // Skipping a set bit visits an edge from its lower corner alone, so the 12 edges come
            // up once and give at most 24 points, the size of the array.
            if (a & bit) continue;
            const glm::vec3 p = corners[a], q = corners[a | bit];
            float t0 = 0.0f, t1 = 1.0f;
            const float dy = q.y - p.y;
            // A level edge cannot be divided by dy; it lies in the layer as a whole or not at all.
            if (std::abs(dy) < 1e-6f) {
                if (p.y < low || p.y > high) continue;
            } else {
                // Where the edge crosses the two heights. From y = 10 to -10 with a layer from 0
                // to 2, ta = 0.5 and tb = 0.4; swapped, they keep the stretch from 0.4 to 0.5. An
                // empty stretch means the edge misses the layer.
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
    // lookAt needs an up vector that is not parallel to the view, so light close to vertical takes
    // z instead of y.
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
    // An extent of 37.2 gives half = ceil(18.6 + 0.5) = 20, so a map of 2000 texels has 40 / 2000
    // = 0.02 units a texel. A centre of 3.137 then snaps down to 3.12.
    texelWorld = 2.0f * half / static_cast<float>(shadowSize);
    const float cx = std::floor((lo.x + hi.x) * 0.5f / texelWorld) * texelWorld;
    const float cy = std::floor((lo.y + hi.y) * 0.5f / texelWorld) * texelWorld;
    // Casters up to this far beyond the layer, towards the sun, still throw shadows into it.
    constexpr float kCasterReach = 60.0f;
    // The light looks along -z, so the point nearest the sun has the largest z, and the planes are
    // the negated limits: z from -30 to -10 gives near 10 - 60 = -50 and far 30 + 1 = 31. An
    // orthographic projection allows a negative near plane.
    const glm::mat4 proj = glm::ortho(cx - half, cx + half, cy - half, cy + half, -hi.z - kCasterReach, -lo.z + 1.0f);
    return proj * lightView;
}

// Fills the shadow map with depth seen from the sun. It changes the framebuffer and viewport,
// which drawCamera sets again, and refills order, which drawMeshes clears for its own selection.
void GlRenderBackend::Impl::drawShadows(const glm::mat4& lightViewProj) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    glViewport(0, 0, shadowSize, shadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Both faces cast: planes and open meshes have no back to hide behind.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths away from the light, more on slanted faces, so a surface does not shade
    // itself through rounding; uNormalOffset in the standard shader works to the same end.
    glPolygonOffset(1.5f, 3.0f);
    shadow.use();
    const Frustum light(lightViewProj);
    // Nothing at or below the floor can shade anything above it; the floor itself covering the whole map
    // would be most of the pass's cost.
    const float floorTop = settings.groundHeight + 1e-3f;
    order.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MeshItem& item = items[i];
        // Translucent meshes throw no shadow. Others go in when their highest point clears the
        // floor and their sphere reaches the light's volume.
        if (!item.translucent && item.top > floorTop && light.sees(item.center, item.radius)) order.push_back(i);
    }
    shadow.set("uInstanced", 0);
    if (settings.instancing) {
        // Depth alone: copies of one mesh go together whatever their materials.
        batch.take(order, [&](std::size_t i) { return GlInstanceBatch::Key{items[i].buffers->vertexArray, nullptr, false}; });
        for (std::size_t i : batch.indices()) batch.instances().push_back({items[i].model, glm::vec3(1.0f)});
        batch.upload();
        shadow.set("uLightViewProj", lightViewProj);
        shadow.set("uInstanced", 1);
        for (const GlInstanceBatch::Run& run : batch.runs()) {
            const MeshItem& first = items[batch.indices()[run.first]];
            batch.draw(run, first.buffers->vertexArray, first.buffers->indexCount);
            // Counts copies, not calls, so the figure is the same with instancing on or off.
            stats.shadowDraws += run.count;
        }
        shadow.set("uInstanced", 0);
    }
    for (std::size_t index : order) {
        const MeshItem& item = items[index];
        shadow.set("uMvp", lightViewProj * item.model);
        glBindVertexArray(item.buffers->vertexArray);
        glDrawElements(GL_TRIANGLES, item.buffers->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.shadowDraws;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// p must be the current program. The standard shader has no uEye, and set ignores a name a program
// lacks, so one method serves all three scene programs. Fog takes the camera's clear colour, so
// far things fade into the background.
void GlRenderBackend::Impl::setFog(GlProgram& p, const Camera& camera) const {
    p.set("uVignette", glm::vec3(frameSize, std::clamp(settings.vignette, 0.0f, 1.0f)));
    p.set("uEye", camera.transform().position());
    p.set("uFogColor", glm::vec3(camera.clearColor));
    p.set("uFogDensity", std::max(settings.fogDensity, 0.0f));
}

// Culls and sorts into order, sets the uniforms the whole pass shares, then draws the instanced
// runs and after them the single meshes. lightViewProj and texelWorld matter when shadowsOn is
// true; otherwise the shader returns before it samples the map.
void GlRenderBackend::Impl::drawMeshes(const Camera& camera, const glm::mat4& viewProj, const glm::mat4& lightViewProj,
                                       float texelWorld, bool shadowsOn) {
    const Frustum view(viewProj);
    const glm::vec3 eye = camera.transform().position();
    order.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        MeshItem& item = items[i];
        if (!view.sees(item.center, item.radius)) {
            ++stats.culled;
            continue;
        }
        item.depth = glm::length(item.center - eye);
        order.push_back(i);
    }
    // Opaque front to back (hidden pixels fail the depth test early), then translucent back to front.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const MeshItem &x = items[a], &y = items[b];
        if (x.translucent != y.translucent) return !x.translucent;
        return x.translucent ? x.depth > y.depth : x.depth < y.depth;
    });

    standard.use();
    standard.set("uViewProj", viewProj);
    standard.set("uView", camera.viewMatrix());
    standard.set("uLightViewProj", lightViewProj);
    standard.set("uNormalOffset", texelWorld * 1.5f);
    standard.set("uShadows", shadowsOn ? 1 : 0);
    // The setting points from the sun to the scene and the shader wants the way back, hence the
    // minus. A zero setting counts as light from straight above.
    standard.set("uToLight", -safeNormalize(settings.lightDirection, glm::vec3(0.0f, -1.0f, 0.0f)));
    standard.set("uLightColor", settings.lightColor);
    standard.set("uSky", settings.skyAmbient);
    standard.set("uGround", settings.groundAmbient);
    standard.set("uGroundY", settings.groundHeight);
    standard.set("uContactHeight", std::max(settings.contactShadeHeight, 0.0f));
    setFog(standard, camera);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowsOn ? shadowTexture : 0);
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    bool blending = false;
    const float density = std::max(settings.texelsPerUnit, 1e-3f);
    // The material's uniforms, shared by the copies of a run.
    auto setMaterial = [&](const MeshItem& item) {
        // The camera mirrors the view (Camera.h), so front faces arrive clockwise; a mirroring model
        // matrix turns them round once more.
        glFrontFace(item.mirrored ? GL_CCW : GL_CW);
        const Material& m = *item.material;
        const Texture* tex = m.mainTexture;
        standard.set("uColor", m.color);
        standard.set("uLit", item.lit ? 1 : 0);
        standard.set("uBoxMap", item.lit && tex ? 1 : 0);
        if (item.lit && tex) {
            standard.set("uMeshMin", item.buffers->boundsMin);
            standard.set("uMeshSize", item.buffers->boundsSize);
            standard.set("uRepeat", glm::vec2(std::max(tex->width, 1), std::max(tex->height, 1)) / density);
        }
        glBindTexture(GL_TEXTURE_2D, cache.texture(tex));
    };
    standard.set("uInstanced", 0);
    if (settings.instancing) {
        // A crowd goes first, a run a kind: its copies stand on the floor, so the floor's hidden pixels
        // still fail the depth test; the translucent stay out, as they need their order.
        batch.take(order, [&](std::size_t i) {
            const MeshItem& m = items[i];
            // The winding and the material's uniforms are set once for a run, so both mirroring
            // and material belong to the key.
            return m.translucent ? GlInstanceBatch::Key{} : GlInstanceBatch::Key{m.buffers->vertexArray, m.material, m.mirrored};
        });
        for (std::size_t i : batch.indices()) {
            // Unlike in the shadow pass the scale is real here, as boxUv sizes the repeats by it.
            batch.instances().push_back({items[i].model, items[i].renderer->transform().lossyScale()});
        }
        batch.upload();
        standard.set("uInstanced", 1);
        for (const GlInstanceBatch::Run& run : batch.runs()) {
            const MeshItem& first = items[batch.indices()[run.first]];
            setMaterial(first);
            batch.draw(run, first.buffers->vertexArray, first.buffers->indexCount);
            stats.meshDraws += run.count;
            stats.triangles += run.count * static_cast<std::size_t>(first.buffers->indexCount / 3);
            ++stats.instancedDraws;
        }
        standard.set("uInstanced", 0);
    }
    for (std::size_t index : order) {
        const MeshItem& item = items[index];
        if (item.translucent != blending) {
            blending = item.translucent;
            if (blending) glEnable(GL_BLEND);
            else glDisable(GL_BLEND);
            // Depth writes stop with blending: opaque surfaces must still hide a translucent one,
            // but it must not hide those blended after it.
            glDepthMask(blending ? GL_FALSE : GL_TRUE);
        }
        setMaterial(item);
        standard.set("uModel", item.model);
        standard.set("uNormalMat", glm::transpose(glm::inverse(glm::mat3(item.model))));
        if (item.lit && item.material->mainTexture) standard.set("uScale", item.renderer->transform().lossyScale());
        glBindVertexArray(item.buffers->vertexArray);
        glDrawElements(GL_TRIANGLES, item.buffers->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.meshDraws;
        stats.triangles += static_cast<std::size_t>(item.buffers->indexCount / 3);
    }
    // glClear honours the depth mask, so writes must be on again before the next camera's shadow
    // map or depth is cleared.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CCW);
}

// Gathers the particles of all systems into one list, since blending needs depth order across
// systems, then draws it in runs of one texture. It tests against the depth drawMeshes left, and
// so comes after it.
void GlRenderBackend::Impl::drawParticles(const Camera& camera, const RenderSystem& scene, const glm::mat4& viewProj) {
    particles.clear();
    const glm::vec3 eye = camera.transform().position();
    const glm::vec3 forward = camera.transform().forward();
    // A blood drop seen from across the arena would be under a pixel; it stays a visible speck.
    const float minSize = settings.minParticlePixels * 2.0f *
                          std::tan(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)) * 0.5f) /
                          std::max(frameSize.y, 1.0f);
    for (const ParticleSystem* ps : scene.particleSystems()) {
        if (ps->particleCount() == 0) continue;
        const glm::vec4 tint = ps->material ? ps->material->color : glm::vec4(1.0f);
        const Texture* tex = ps->material ? ps->material->mainTexture : nullptr;
        for (const ParticleSystem::Particle& p : ps->particles()) {
            glm::vec4 c = p.color * tint;
            // The last third of a life fades out, so bursts thin away instead of vanishing.
            const float left = p.lifetime > 0.0f ? 1.0f - p.age / p.lifetime : 0.0f;
            c.a *= std::clamp(left / 0.35f, 0.0f, 1.0f);
            if (c.a <= 0.004f || p.size <= 0.0f) continue;
            const float depth = glm::dot(p.position - eye, forward);
            // The floor grows with depth, so it stays the same number of pixels: at 0.004 a unit,
            // a particle 50 units away is drawn at least 0.2 wide.
            const float size = std::max(p.size, minSize * depth);
            particles.push_back({depth, tex, {glm::vec4(p.position, size), c}});
        }
    }
    if (particles.empty()) return;
    std::sort(particles.begin(), particles.end(), [](const ParticleRef& a, const ParticleRef& b) { return a.depth > b.depth; });

    particle.use();
    particle.set("uViewProj", viewProj);
    particle.set("uRight", camera.transform().right());
    particle.set("uUp", camera.transform().up());
    setFog(particle, camera);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // Runs of one texture, in depth order, each one instanced draw.
    for (std::size_t begin = 0; begin < particles.size();) {
        const Texture* tex = particles[begin].texture;
        std::size_t end = begin;
        instances.clear();
        while (end < particles.size() && particles[end].texture == tex) instances.push_back(particles[end++].instance);
        // Each run gets a new store from glBufferData, so runs drawn before it keep the data they
        // were given.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(ParticleInstance)), instances.data(),
                     GL_STREAM_DRAW);
        particle.set("uTextured", tex ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, cache.texture(tex));
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(instances.size()));
        begin = end;
    }
    stats.particles += particles.size();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// The strips turn to the eye, so their vertices are rebuilt for each camera from the lines that
// collect found once.
void GlRenderBackend::Impl::drawLines(const Camera& camera, const glm::mat4& viewProj, int h) {
    if (lines.empty()) return;
    lineVertices.clear();
    const glm::vec3 eye = camera.transform().position();
    const float pixelAtUnit = 2.0f * std::tan(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)) * 0.5f) /
                              static_cast<float>(std::max(h, 1));
    for (const LineRenderer* l : lines) {
        const int n = l->positionCount();
        linePoints.resize(static_cast<std::size_t>(n));
        float total = 0.0f;
        for (int i = 0; i < n; ++i) {
            linePoints[static_cast<std::size_t>(i)] = l->worldPosition(i);
            if (i > 0) total += glm::distance(linePoints[static_cast<std::size_t>(i)], linePoints[static_cast<std::size_t>(i - 1)]);
        }
        const glm::vec4 tint = l->material() ? l->material()->color : glm::vec4(1.0f);
        // Each point gets a pair of vertices across the line, facing the camera; segments join them.
        float along = 0.0f;
        glm::vec3 prevA{0.0f}, prevB{0.0f};
        glm::vec4 prevColor{0.0f};
        for (int i = 0; i < n; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const glm::vec3 p = linePoints[k];
            if (i > 0) along += glm::length(p - linePoints[k - 1]);
            // The direction through the point; where the line turns straight back (a shot's end) the
            // incoming segment decides.
            const std::size_t next = k + 1 < static_cast<std::size_t>(n) ? k + 1 : k, prev = k > 0 ? k - 1 : k;
            // Taking both neighbours evens out a bend; at an end, next or prev is the point itself
            // and one segment decides.
            glm::vec3 dir = linePoints[next] - linePoints[prev];
            if (glm::length(dir) < 1e-5f && k > 0) dir = p - linePoints[k - 1];
            if (glm::length(dir) < 1e-5f && k + 1 < static_cast<std::size_t>(n)) dir = linePoints[k + 1] - p;
            const glm::vec3 toEye = eye - p;
            // At right angles to both the line and the sight line, so the strip shows its full
            // width. If the line points straight at the eye the cross product vanishes and the
            // camera's right stands in.
            const glm::vec3 side = safeNormalize(glm::cross(dir, toEye), camera.transform().right());
            // pixelAtUnit is the world size of a pixel at distance 1: 0.002 at 90 degrees and 1000
            // pixels. At distance 100 with a minimum of 1.5 pixels the width is at least 0.3.
            const float half = 0.5f * std::max(l->width, settings.minLinePixels * pixelAtUnit * glm::length(toEye));
            const glm::vec3 a = p + side * half, b = p - side * half;
            // Points at 0, 1 and 4 units along the line give t = 0, 0.25 and 1. When all points
            // coincide, the index sets t instead.
            const float t = total > 0.0f ? along / total : static_cast<float>(i) / static_cast<float>(n - 1);
            const glm::vec4 color = l->colorAt(t) * tint;
            if (i > 0) {
                // Two triangles between the previous pair and this one; sharing the pair leaves no
                // gap at a bend.
                lineVertices.insert(lineVertices.end(), {{prevA, prevColor}, {prevB, prevColor}, {b, color},
                                                         {prevA, prevColor}, {b, color}, {a, color}});
                ++stats.lineSegments;
            }
            prevA = a;
            prevB = b;
            prevColor = color;
        }
    }
    if (lineVertices.empty()) return;
    line.use();
    line.set("uViewProj", viewProj);
    setFog(line, camera);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineVertices.size() * sizeof(LineVertex)), lineVertices.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(lineVertices.size()));
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Draws one camera's view into target; w and h must be above 0, which drawFrame has checked.
// Shadows come first because they bind another framebuffer and viewport, which are then set to the
// target's. Meshes go before particles and lines, which read depth but do not write it.
void GlRenderBackend::Impl::drawCamera(const Camera& camera, const RenderSystem& scene, GLuint target, int w, int h,
                                       bool first) {
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    const glm::mat4 viewProj = camera.projectionMatrix(aspect) * camera.viewMatrix();
    glm::mat4 lightViewProj(1.0f);
    float texelWorld = 0.0f;
    // The order of the tests matters: no texture is allocated while shadows are off or there is
    // nothing to cast them.
    const bool shadowsOn = settings.shadows && !items.empty() && ensureShadowMap(settings.shadowMapSize);
    if (shadowsOn) {
        lightViewProj = fitShadow(camera, aspect, texelWorld);
        drawShadows(lightViewProj);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, w, h);
    glDepthMask(GL_TRUE);
    // The first camera clears the picture with its own colour; later ones keep it and clear just
    // the depth, so they draw over what is there.
    if (first) {
        const glm::vec4 c = camera.clearColor;
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    drawMeshes(camera, viewProj, lightViewProj, texelWorld, shadowsOn);
    drawParticles(camera, scene, viewProj);
    drawLines(camera, viewProj, h);
    ++stats.cameras;
}

// Runs once a frame, after the cameras, so overlayTriangles is assigned where the camera passes
// add to their counts.
void GlRenderBackend::Impl::drawOverlay(int w, int h) {
    if (overlay == nullptr) return;
    overlayList.clear(glm::vec2(w, h));
    overlay->buildOverlay(overlayList, glm::vec2(w, h));
    if (overlayList.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    ui.use();
    ui.set("uScreen", glm::vec2(w, h));
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlayList.vertices().size() * sizeof(UiDrawList::Vertex)),
                 overlayList.vertices().data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlayList.indices().size() * sizeof(std::uint32_t)),
                 overlayList.indices().data(), GL_STREAM_DRAW);
    for (const UiDrawList::Batch& b : overlayList.batches()) {
        glBindTexture(GL_TEXTURE_2D, cache.texture(b.texture));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(b.firstIndex) * sizeof(std::uint32_t)));
    }
    stats.overlayTriangles = overlayList.triangleCount();
    glDisable(GL_BLEND);
}

GlRenderBackend::GlRenderBackend() : impl_(std::make_unique<Impl>()) {}

// Defined here because unique_ptr needs the full Impl to delete it.
GlRenderBackend::~GlRenderBackend() = default;

// Returns null with the reason in error on failure. A backend whose build fails is destroyed on
// the way out, while the context is still current.
std::unique_ptr<GlRenderBackend> GlRenderBackend::create(std::string& error) {
    // Asking GL anything without a current context is undefined, so the check goes through SDL first.
    if (SDL_GL_GetCurrentContext() == nullptr) {
        error = "GL backend: no OpenGL context is current";
        return nullptr;
    }
    // epoxy reports the version as ten times major plus minor, so 33 is 3.3 and the message splits
    // it again.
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

// A size of 0 or less hands the choice back to GL's own viewport in drawFrame.
void GlRenderBackend::setViewportSize(int width, int height) {
    impl_->width = std::max(width, 0);
    impl_->height = std::max(height, 0);
}

// Kept as a bare pointer and used by later frames, so the source must outlive them or be replaced
// by null first.
void GlRenderBackend::setOverlay(OverlaySource* overlay) { impl_->overlay = overlay; }

GlRenderBackend::Settings& GlRenderBackend::settings() { return impl_->settings; }

const GlRenderBackend::FrameStats& GlRenderBackend::lastFrame() const { return impl_->stats; }

void GlRenderBackend::drawFrame(const RenderSystem& scene) {
    Impl& s = *impl_;
    // Cleared before the early return, so a frame without a size reports zeros.
    s.stats = {};
    GLint bound = 0;
    // The picture goes to whatever framebuffer the caller bound; it is read now because the shadow
    // pass binds its own.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    const auto target = static_cast<GLuint>(bound);
    int w = s.width, h = s.height;
    if (w <= 0 || h <= 0) {
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        w = viewport[2];
        h = viewport[3];
    }
    if (w <= 0 || h <= 0) return;
    s.frameSize = glm::vec2(w, h);
    // The passes switch blending on but leave its function alone, so it is set again each frame in
    // case other code on the context changed it.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    s.collect(scene);
    s.cameras.assign(scene.cameras().begin(), scene.cameras().end());
    // Lower depth draws first; stable sorting keeps cameras of equal depth in the scene's order,
    // which settles which of them clears the colour.
    std::stable_sort(s.cameras.begin(), s.cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    // Without a camera nothing else would clear the picture, so it becomes opaque black here; the
    // overlay is still drawn on it.
    if (s.cameras.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, w, h);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (std::size_t i = 0; i < s.cameras.size(); ++i) s.drawCamera(*s.cameras[i], scene, target, w, h, i == 0);
    s.drawOverlay(w, h);
    // No vertex array stays bound, so GL code run after this cannot alter one of these, and the
    // depth test that drawOverlay turns off comes back on.
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
    // Comes after the last draw, as the items hold pointers into the cache up to here; the next
    // collect fetches them anew.
    s.cache.endFrame();
}

}  // namespace engine
