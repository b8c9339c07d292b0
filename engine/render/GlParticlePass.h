#pragma once
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/render/GlProgram.h"

namespace engine {

class Camera;
class RenderSystem;
class Texture;
struct GlFrame;

// The camera pass over particle systems: each live particle a camera-facing soft disc (or its material's
// texture), fading in the last part of its life, never smaller on screen than the settings allow, back to
// front in instanced runs of one texture. Private to the GL backend. Owns its program and buffers; the
// context must be current whenever it is used or destroyed.
class GlParticlePass {
public:
    GlParticlePass() = default;
    ~GlParticlePass();
    GlParticlePass(const GlParticlePass&) = delete;
    GlParticlePass& operator=(const GlParticlePass&) = delete;

    /// Builds the program and buffers; false with the reason.
    bool build(std::string& error);
    void draw(const Camera& camera, const RenderSystem& scene, const glm::mat4& viewProj, GlFrame& frame);

private:
    struct Instance {
        glm::vec4 centerSize;   ///< World centre and size.
        glm::vec4 color;
    };
    struct Ref {
        float depth;
        const Texture* texture;
        Instance instance;
    };

    GlProgram program_;
    unsigned int vao_ = 0, cornerVbo_ = 0, instanceVbo_ = 0;
    std::vector<Ref> particles_;
    std::vector<Instance> instances_;
};

}  // namespace engine
