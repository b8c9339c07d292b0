#pragma once
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/GlProgram.h"

namespace engine {

class Camera;
class LineRenderer;
struct GlFrame;

// The camera pass over line renderers: each a strip facing the camera, coloured along its length, never
// thinner on screen than the settings allow, with half the fog (shots glow). Private to the GL backend.
// Owns its program and buffer; the context must be current whenever it is used or destroyed.
class GlLinePass {
public:
    GlLinePass() = default;
    ~GlLinePass();
    GlLinePass(const GlLinePass&) = delete;
    GlLinePass& operator=(const GlLinePass&) = delete;

    /// Builds the program and buffer; false with the reason.
    bool build(std::string& error);
    /// Draws `lines` (borrowed for the call) for a viewport `h` pixels high.
    void draw(const Camera& camera, const std::vector<const LineRenderer*>& lines, const glm::mat4& viewProj, int h,
              GlFrame& frame);

private:
    struct Vertex {
        glm::vec3 position;
        glm::vec4 color;
    };

    GlProgram program_;
    unsigned int vao_ = 0, vbo_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<glm::vec3> points_;
};

}  // namespace engine
