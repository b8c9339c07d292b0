/*
 * Uploads the gathered instances to one GL buffer and draws each run of them with a single
 * instanced call. An upload must follow the filling of the instances and precede the draws, which
 * read the buffer by the run's position in that list.
 */
#include "engine/render/GlInstanceBatch.h"

#include <epoxy/gl.h>

#include <cstddef>

namespace engine {

GlInstanceBatch::GlInstanceBatch() { glGenBuffers(1, &buffer_); }

GlInstanceBatch::~GlInstanceBatch() {
    if (buffer_) glDeleteBuffers(1, &buffer_);
}

void GlInstanceBatch::upload() {
    if (instances_.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // Respecifying the whole store lets the driver give new memory instead of waiting for draws
    // still using the old.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)), instances_.data(),
                 GL_STREAM_DRAW);
}

void GlInstanceBatch::draw(const Run& run, std::uint32_t vertexArray, std::int32_t indexCount) {
    if (run.count == 0 || run.first + run.count > instances_.size() || vertexArray == 0 || indexCount <= 0) return;
    glBindVertexArray(vertexArray);
    // glVertexAttribPointer records the buffer bound at the time of the call, so this binding has
    // to come first.
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // GL 3.3 has no base instance: the attributes start at the run's own instances instead.
    constexpr auto stride = static_cast<GLsizei>(sizeof(Instance));
    // For run.first = 10, copy 0 reads instances_[10].
    const std::size_t base = run.first * sizeof(Instance);
    // A mat4 attribute takes four consecutive locations, one vec4 column each.
    for (GLuint c = 0; c < 4; ++c) {
        const GLuint at = kModelAttribute + c;
        glEnableVertexAttribArray(at);
        glVertexAttribPointer(at, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + offsetof(Instance, model) + c * sizeof(glm::vec4)));
        // A divisor of 1 advances the attribute once per copy instead of once per vertex.
        glVertexAttribDivisor(at, 1);
    }
    glEnableVertexAttribArray(kScaleAttribute);
    glVertexAttribPointer(kScaleAttribute, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(Instance, scale)));
    glVertexAttribDivisor(kScaleAttribute, 1);

    glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(run.count));

    for (GLuint at = kModelAttribute; at <= kScaleAttribute; ++at) glDisableVertexAttribArray(at);
}

}  // namespace engine
