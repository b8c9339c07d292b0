/*
 * Draws a 2D layer in screen pixels on top of the picture. build makes the shader and a vertex
 * array that remembers both buffers; draw needs that done, lets the source refill list_, uploads
 * all vertices and indices and issues one call per batch in list order. Once something is drawn,
 * depth testing stays off on return, so later 3D drawing must turn it on.
 */
#include "engine/render/GlOverlayPass.h"

#include <epoxy/gl.h>

#include <cstdint>

#include "engine/render/GlFrame.h"
#include "engine/render/GlResourceCache.h"
#include "engine/render/GlShaderSources.h"
#include "engine/render/OverlaySource.h"

namespace engine {

// GL ignores the name 0 here, so an object whose build failed or did not run can be destroyed too.
GlOverlayPass::~GlOverlayPass() {
    const GLuint buffers[] = {vbo_, ibo_};
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(2, buffers);
}

bool GlOverlayPass::build(std::string& error) {
    if (!program_.build("overlay", glsl::kOverlayVs, glsl::kOverlayFs, error)) return false;
    program_.use();
    program_.set("uTex", 0);

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The bound vertex array stores this binding itself, while the array buffer is captured by the
    // attribute pointers below.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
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

void GlOverlayPass::draw(OverlaySource& overlay, int w, int h, GlFrame& frame) {
    list_.clear(glm::vec2(w, h));
    overlay.buildOverlay(list_, glm::vec2(w, h));
    // An empty list returns before any GL state changes.
    if (list_.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    program_.use();
    program_.set("uScreen", glm::vec2(w, h));
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list_.vertices().size() * sizeof(UiDrawList::Vertex)),
                 list_.vertices().data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list_.indices().size() * sizeof(std::uint32_t)),
                 list_.indices().data(), GL_STREAM_DRAW);
    for (const UiDrawList::Batch& b : list_.batches()) {
        glBindTexture(GL_TEXTURE_2D, frame.cache.texture(b.texture));
        // The last argument is a byte offset into the index buffer: firstIndex 6 gives 6 * 4 = 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(b.firstIndex) * sizeof(std::uint32_t)));
    }
    frame.stats.overlayTriangles = list_.triangleCount();
    glDisable(GL_BLEND);
}

}  // namespace engine
