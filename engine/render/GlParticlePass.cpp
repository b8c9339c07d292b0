/*
 * Draws the particles of all systems as blended quads that face the camera. draw first gathers
 * them into one list with their final colour and size, sorts it far to near, then cuts it into
 * runs of one texture and uploads and draws each run as instances of the quad that build stored.
 * One list for all systems is needed because blending depends on depth order across them. Both
 * vectors are scratch, kept between calls to reuse their memory.
 */
#include "engine/render/GlParticlePass.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/GlFrame.h"
#include "engine/render/GlResourceCache.h"
#include "engine/render/GlShaderSources.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"

namespace engine {

GlParticlePass::~GlParticlePass() {
    const GLuint buffers[] = {cornerVbo_, instanceVbo_};
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(2, buffers);
}

bool GlParticlePass::build(std::string& error) {
    if (!program_.build("particle", glsl::kParticleVs, glsl::expand(glsl::kParticleFs).c_str(), error)) return false;
    program_.use();
    program_.set("uTex", 0);

    // Particles: one quad of corners, then per-instance centre, size and colour.
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &cornerVbo_);
    glGenBuffers(1, &instanceVbo_);
    glBindVertexArray(vao_);
    // Two triangles over the square from -1 to 1; these six vertices are the count that draw
    // passes per instance.
    const float corners[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
    glBindBuffer(GL_ARRAY_BUFFER, cornerVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), nullptr);
    // A divisor of 1 moves the attribute on per instance, not per vertex, so the six corners share
    // one centre and size.
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<const void*>(offsetof(Instance, color)));
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);
    return true;
}

void GlParticlePass::draw(const Camera& camera, const RenderSystem& scene, const glm::mat4& viewProj, GlFrame& frame) {
    particles_.clear();
    const glm::vec3 eye = camera.transform().position();
    const glm::vec3 forward = camera.transform().forward();
    // A blood drop seen from across the arena would be under a pixel; it stays a visible speck.
    const float minSize = frame.settings.minParticlePixels * 2.0f *
                          std::tan(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)) * 0.5f) /
                          std::max(frame.size.y, 1.0f);
    for (const ParticleSystem* ps : scene.particleSystems()) {
        if (ps->particleCount() == 0) continue;
        const glm::vec4 tint = ps->material ? ps->material->color : glm::vec4(1.0f);
        const Texture* tex = ps->material ? ps->material->mainTexture : nullptr;
        for (const ParticleSystem::Particle& p : ps->particles()) {
            glm::vec4 c = p.color * tint;
            // The last third of a life fades out, so bursts thin away instead of vanishing.
            const float left = p.lifetime > 0.0f ? 1.0f - p.age / p.lifetime : 0.0f;
            // With a lifetime of 2 and an age of 1.65, left is 0.175 and the alpha is halved. A
            // lifetime of 0 gives left 0, so the next line skips the particle.
            c.a *= std::clamp(left / 0.35f, 0.0f, 1.0f);
            if (c.a <= 0.004f || p.size <= 0.0f) continue;
            const float depth = glm::dot(p.position - eye, forward);
            // At 90 degrees, 500 pixels high and a minimum of 1 pixel, minSize is 0.004 per unit
            // of depth, so at depth 25 the size is at least 0.1. Behind the eye depth is negative
            // and the particle's own size stands.
            const float size = std::max(p.size, minSize * depth);
            particles_.push_back({depth, tex, {glm::vec4(p.position, size), c}});
        }
    }
    if (particles_.empty()) return;
    std::sort(particles_.begin(), particles_.end(), [](const Ref& a, const Ref& b) { return a.depth > b.depth; });

    program_.use();
    program_.set("uViewProj", viewProj);
    program_.set("uRight", camera.transform().right());
    program_.set("uUp", camera.transform().up());
    frame.setFog(program_, camera);
    GlFrame::beginBlended();
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Runs of one texture, in depth order, each one instanced draw.
    for (std::size_t begin = 0; begin < particles_.size();) {
        // A texture that comes back after another starts a new run: A A B A makes three draws, as
        // merging them would break the depth order.
        const Texture* tex = particles_[begin].texture;
        std::size_t end = begin;
        instances_.clear();
        while (end < particles_.size() && particles_[end].texture == tex) instances_.push_back(particles_[end++].instance);
        // glBufferData gives the buffer a new store for the run, so draws already issued keep
        // their data.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)), instances_.data(),
                     GL_STREAM_DRAW);
        program_.set("uTextured", tex ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, frame.cache.texture(tex));
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(instances_.size()));
        begin = end;
    }
    frame.stats.particles += particles_.size();
    GlFrame::endBlended();
}

}  // namespace engine
