#pragma once
#include <string>

namespace engine::glsl {

// The GLSL sources of the GL backend's programs, a vertex and a fragment shader each. The scene's
// fragment shaders share two snippets, put in by `expand` where a source says "#pragma vignette" (the
// darkened corners, `vignette()`) and "#pragma fog" (the distance fog, `fogged(color, distance, share)`).

/// The source with its snippets in place.
/// `defines` (lines such as "#define POINT_LIGHTS\n") go in after the version line.
std::string expand(const char* source, const char* defines = nullptr);

extern const char* const kStandardVs;
extern const char* const kStandardFs;
extern const char* const kShadowVs;
extern const char* const kShadowFs;
extern const char* const kParticleVs;
extern const char* const kParticleFs;
extern const char* const kLineVs;
extern const char* const kLineFs;
extern const char* const kOverlayVs;
extern const char* const kOverlayFs;

}  // namespace engine::glsl
