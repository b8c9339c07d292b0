#include "engine/render/GlShaderSources.h"

namespace engine::glsl {

namespace {

// The corners darken, drawn into each surface rather than as a pass of its own over the whole screen.
const char* const kVignette = R"(uniform vec3 uVignette;   // screen width, height, strength
float vignette() {
    vec2 q = gl_FragCoord.xy / uVignette.xy - 0.5;
    q.x *= uVignette.x / uVignette.y;
    float t = clamp((dot(q, q) - 0.16) * 1.08, 0.0, 1.0);   // from radius 0.4 to about 1.05
    return 1.0 - t * t * uVignette.z;
}
)";

// Exponential fog in the camera's clear colour; `share` lets a glowing surface keep part of its colour.
const char* const kFog = R"(uniform vec3 uFogColor;
uniform float uFogDensity;
vec3 fogged(vec3 color, float distance, float share) {
    return mix(color, uFogColor, share * (1.0 - exp(-uFogDensity * distance)));
}
)";

// Replaces the first occurrence only and does nothing when the marker is absent, so one expand
// serves sources with and without it. The marker includes its line break, so it must stand at the
// end of a line exactly as spelled.
void insert(std::string& s, const std::string& marker, const char* snippet) {
    const std::size_t at = s.find(marker);
    if (at != std::string::npos) s.replace(at, marker.size(), snippet);
}

}  // namespace

// Takes null or empty defines as none. The text goes in as it is, so it must end in a line break,
// or the source's next line would join the last define.
std::string expand(const char* source, const char* defines) {
    std::string s(source);
    if (defines && *defines) {
        // After the version line, which must come first.
        const std::size_t line = s.find('\n');
        // A source without any line break gets the defines at its end.
        s.insert(line == std::string::npos ? s.size() : line + 1, defines);
    }
    insert(s, "#pragma vignette\n", kVignette);
    insert(s, "#pragma fog\n", kFog);
    return s;
}

// Places a vertex with either the per-instance matrix or the uniform one and prepares what the
// fragment shader interpolates. aModel takes up locations 3 to 6, one a column, which is why
// aScale sits at 7. Repeats are rounded to whole numbers, at least one: a side of 3 units with a
// texture covering 2 gives floor(1.5 + 0.5) = 2, and a side of 0.3 gives 1. The small lower limits
// keep a flat mesh or a zero repeat from dividing by zero.
const char* const kStandardVs = R"(#version 330 core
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
uniform vec3 uMeshMin;
uniform vec3 uMeshSize;
uniform vec2 uRepeat;
uniform int uBoxMap;
out float vDepth;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vTexel;   // box mapped: where in the mesh's bounds (see below); else the mesh's uv
out vec3 vLocalNormal;
out vec3 vShadow;  // where in the shadow map, and the depth to compare
// The box mapping's repeats along x, y, z for the texture's width (A) and height (B): one value a mesh,
// so they must not vary across it, and worked out here once a corner rather than at every pixel.
flat out vec3 vRepeatA;
flat out vec3 vRepeatB;
void main() {
    mat4 model = uInstanced == 1 ? aModel : uModel;
    vec4 world = model * vec4(aPos, 1.0);
    vWorld = world.xyz;
    mat3 normalMat = uNormalMat;
    if (uInstanced == 1) {
        // The inverse transpose up to a factor: the cofactors, times the determinant for its sign (a
        // mirroring copy), with no division; the normalising takes the length out.
        mat3 m = mat3(model);
        vec3 c0 = cross(m[1], m[2]);
        normalMat = mat3(c0, cross(m[2], m[0]), cross(m[0], m[1])) * dot(m[0], c0);
    }
    vNormal = normalize(normalMat * aNormal);
    vec3 ext = uMeshSize * (uInstanced == 1 ? aScale : uScale);
    vRepeatA = max(vec3(1.0), floor(ext / max(uRepeat.x, 1e-3) + 0.5));
    vRepeatB = max(vec3(1.0), floor(ext / max(uRepeat.y, 1e-3) + 0.5));
    // Box mapped: where the vertex lies in the mesh's bounds, 0 to 1 a side, affine in the position, so
    // it interpolates exactly.
    vTexel = uBoxMap == 1 ? (aPos - uMeshMin) / max(uMeshSize, vec3(1e-5)) : vec3(aUv, 0.0);
    vLocalNormal = aNormal;
    // Looking the shadow up a little off the surface keeps lit faces from shadowing themselves. The
    // light's projection is orthographic (GlShadowPass::fit), w stays 1: the map's coordinates are affine
    // in the position and interpolate exactly, with no division at every pixel.
    vShadow = (uLightViewProj * vec4(world.xyz + vNormal * uNormalOffset, 1.0)).xyz * 0.5 + 0.5;
    // Eye depth is affine in the position, so it interpolates exactly; fog needs no distance per pixel.
    vDepth = -(uView * world).z;
    gl_Position = uViewProj * world;
}
)";

// Box mapping picks the face by the largest component of the local normal and flips one coordinate
// on opposite faces, so images don't read backwards. uToLight must have unit length, as it isn't
// normalised here. The shadow map is read only where the surface faces the light, and points
// outside the map count as lit. Point lights fade to zero at their range: at half of it, (1 -
// 0.25) squared leaves about 0.56. With a contact height of 0.9, a wall 0.45 above the floor keeps
// 0.775 of its ambient light. Emission is added after lighting, so unlit surfaces can glow too.
const char* const kStandardFs = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec3 vTexel;
in vec3 vLocalNormal;
in vec3 vShadow;
flat in vec3 vRepeatA;
flat in vec3 vRepeatB;
in float vDepth;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform vec4 uColor;
uniform int uLit;
uniform int uBoxMap;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform int uShadows;
uniform float uGroundY;
uniform float uContactHeight;
uniform vec3 uEmission;
#ifdef POINT_LIGHTS
uniform vec4 uPointPos[POINT_LIGHTS];     // position, 1 / range^2
uniform vec4 uPointColor[POINT_LIGHTS];   // colour x intensity
#endif
out vec4 oColor;
#pragma vignette
#pragma fog

vec2 boxUv() {
    vec3 f = vTexel;
    vec3 a = abs(vLocalNormal);
    vec2 c;
    vec2 n;
    if (a.x >= a.y && a.x >= a.z) { c = vec2(vLocalNormal.x > 0.0 ? f.z : 1.0 - f.z, f.y); n = vec2(vRepeatA.z, vRepeatB.y); }
    else if (a.y >= a.z) { c = vec2(f.x, vLocalNormal.y > 0.0 ? 1.0 - f.z : f.z); n = vec2(vRepeatA.x, vRepeatB.z); }
    else { c = vec2(vLocalNormal.z > 0.0 ? 1.0 - f.x : f.x, f.y); n = vec2(vRepeatA.x, vRepeatB.y); }
    return c * n;
}

float shadowAt() {
    if (uShadows == 0) return 1.0;
    vec3 p = vShadow;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // One lookup: the comparison filters 2 x 2 texels, which softens edges enough at this map size, and
    // each further tap costs about a millisecond a frame on a software rasteriser.
    return texture(uShadowMap, p);
}

void main() {
    vec4 albedo = uColor * texture(uTex, uBoxMap == 1 ? boxUv() : vTexel.xy);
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
        vec3 points = vec3(0.0);
#ifdef POINT_LIGHTS
        // A count fixed in each program, so the loop unrolls: a software rasteriser pays dearly for a
        // loop whose length it cannot see.
        for (int i = 0; i < POINT_LIGHTS; ++i) {
            vec3 d = uPointPos[i].xyz - vWorld;
            float fall = max(1.0 - dot(d, d) * uPointPos[i].w, 0.0);
            points += uPointColor[i].rgb * (fall * fall * max(dot(n, normalize(d)), 0.0));
        }
#endif
        color = albedo.rgb * (ambient * contact + uLightColor * lit + points);
    }
    color += uEmission;
    oColor = vec4(fogged(color, vDepth, 1.0) * vignette(), albedo.a);
}
)";

// For a single mesh uMvp must already hold the light's matrix times the model's; for instances the
// two are multiplied here. The attribute locations match the standard shader's, so the same vertex
// arrays serve both.
const char* const kShadowVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 aModel;   // per instance while uInstanced is 1 (GlInstanceBatch)
uniform int uInstanced;
uniform mat4 uMvp;
uniform mat4 uLightViewProj;
void main() { gl_Position = (uInstanced == 1 ? uLightViewProj * aModel : uMvp) * vec4(aPos, 1.0); }
)";

// Writes no colour; the depth test and depth write store what the shadow map needs.
const char* const kShadowFs = R"(#version 330 core
void main() {}
)";

// Spreads one shared quad around each particle's centre along the uRight and uUp axes. Corners run
// from -1 to 1 and the size is the full width, hence the factor 0.5: a size of 2 puts the corner
// (1, 0) one unit from the centre.
const char* const kParticleVs = R"(#version 330 core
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

// Without a texture the quad becomes a soft disc: full alpha up to 0.45 of the radius, half at
// 0.725 and none at the rim, which also hides the quad's corners. Nearly invisible pixels are
// dropped before blending. Fog goes by the true distance from the eye here, not by eye depth as on
// meshes.
const char* const kParticleFs = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTex;
uniform int uTextured;
uniform vec3 uEye;
out vec4 oColor;
#pragma vignette
#pragma fog
void main() {
    vec4 c = vColor;
    if (uTextured == 1) c *= texture(uTex, vCorner * 0.5 + 0.5);
    else c.a *= 1.0 - smoothstep(0.45, 1.0, length(vCorner));
    if (c.a < 0.004) discard;
    oColor = vec4(fogged(c.rgb, length(vWorld - uEye), 1.0) * vignette(), c.a);
}
)";

// Positions arrive in world space with any width already built into them; there is no model
// matrix.
const char* const kLineVs = R"(#version 330 core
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

// With a fog share of 0.5, even a very distant line keeps at least half of its own colour.
const char* const kLineFs = R"(#version 330 core
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uEye;
out vec4 oColor;
#pragma vignette
#pragma fog
void main() {
    // Shots glow: fog only takes half of them.
    oColor = vec4(fogged(vColor.rgb, length(vWorld - uEye), 0.5) * vignette(), vColor.a);
}
)";

// Maps pixels to clip space with y pointing up: on an 800 x 600 screen (0, 0) goes to (-1, -1),
// the lower left corner, and (400, 300) to the middle.
const char* const kOverlayVs = R"(#version 330 core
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

// The texture is sampled for every triangle, so plain coloured ones need a white texel bound to
// keep their colour. Fog and vignette are left out, so the overlay shows its colours unchanged.
const char* const kOverlayFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = vColor * texture(uTex, vUv); }
)";

}  // namespace engine::glsl
