/*
 * Draws line renderers as camera-facing ribbons. Every line's points are widened on the CPU into
 * pairs of vertices, which become triangles in one shared list. That list is uploaded and drawn
 * once, blended over the scene with fog. build() must succeed before draw(), since it makes the
 * program and the vertex array; the point and vertex lists are members so that their memory is
 * reused between frames.
 */
#include "engine/render/GlLinePass.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/GlFrame.h"
#include "engine/render/GlShaderSources.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"

namespace engine {

GlLinePass::~GlLinePass() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
}

bool GlLinePass::build(std::string& error) {
    if (!program_.build("line", glsl::kLineVs, glsl::expand(glsl::kLineFs).c_str(), error)) return false;

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    // The vertex array remembers vbo_ and this layout, so draw() only has to refill the buffer.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
    return true;
}

void GlLinePass::draw(const Camera& camera, const std::vector<const LineRenderer*>& lines, const glm::mat4& viewProj, int h,
                      GlFrame& frame) {
    if (lines.empty()) return;
    vertices_.clear();
    const glm::vec3 eye = camera.transform().position();
    // World height covered by one pixel at distance 1. A 90 degree view on 1000 pixels gives 2 *
    // tan(45) / 1000 = 0.002, so at distance 10 a pixel spans 0.02 units.
    const float pixelAtUnit = 2.0f * std::tan(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)) * 0.5f) /
                              static_cast<float>(std::max(h, 1));
    for (const LineRenderer* l : lines) {
        const int n = l->positionCount();
        points_.resize(static_cast<std::size_t>(n));
        // The full length is needed before any vertex is made, because colours are looked up by
        // the fraction of it covered so far.
        float total = 0.0f;
        for (int i = 0; i < n; ++i) {
            points_[static_cast<std::size_t>(i)] = l->worldPosition(i);
            if (i > 0) total += glm::distance(points_[static_cast<std::size_t>(i)], points_[static_cast<std::size_t>(i - 1)]);
        }
        const glm::vec4 tint = l->material() ? l->material()->color : glm::vec4(1.0f);
        // Each point gets a pair of vertices across the line, facing the camera; segments join them.
        float along = 0.0f;
        glm::vec3 prevA{0.0f}, prevB{0.0f};
        glm::vec4 prevColor{0.0f};
        for (int i = 0; i < n; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const glm::vec3 p = points_[k];
            if (i > 0) along += glm::length(p - points_[k - 1]);
            // The direction through the point; where the line turns straight back (a shot's end) the
            // incoming segment decides.
            const std::size_t next = k + 1 < static_cast<std::size_t>(n) ? k + 1 : k, prev = k > 0 ? k - 1 : k;
            glm::vec3 dir = points_[next] - points_[prev];
            if (glm::length(dir) < 1e-5f && k > 0) dir = p - points_[k - 1];
            // Reached when the point also coincides with the one before it; the outgoing segment
            // then gives the direction.
            if (glm::length(dir) < 1e-5f && k + 1 < static_cast<std::size_t>(n)) dir = points_[k + 1] - p;
            const glm::vec3 toEye = eye - p;
            // Perpendicular to both the line and the view ray, which turns the ribbon's flat side
            // to the eye. A segment pointing straight at the eye has no such direction, so the
            // camera's right is used.
            const glm::vec3 side = safeNormalize(glm::cross(dir, toEye), camera.transform().right());
            const float half = 0.5f * std::max(l->width, frame.settings.minLinePixels * pixelAtUnit * glm::length(toEye));
            const glm::vec3 a = p + side * half, b = p - side * half;
            // If all points coincide there is no length to divide by, so the colour is spread by
            // point index instead.
            const float t = total > 0.0f ? along / total : static_cast<float>(i) / static_cast<float>(n - 1);
            const glm::vec4 color = l->colorAt(t) * tint;
            // The first point only provides the starting pair, so n points give n - 1 segments of
            // two triangles each. Neighbouring segments share the pair at their joint, which
            // leaves no gap at a bend.
            if (i > 0) {
                vertices_.insert(vertices_.end(), {{prevA, prevColor}, {prevB, prevColor}, {b, color},
                                                         {prevA, prevColor}, {b, color}, {a, color}});
                ++frame.stats.lineSegments;
            }
            prevA = a;
            prevB = b;
            prevColor = color;
        }
    }
    // Lines with fewer than two points add no vertices, so the list can be empty even when `lines`
    // is not.
    if (vertices_.empty()) return;
    program_.use();
    program_.set("uViewProj", viewProj);
    frame.setFog(program_, camera);
    GlFrame::beginBlended();
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // All lines go up together and are drawn by one call, in the order of `lines`; depth writes
    // are off, so where they overlap the later one blends over the earlier.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    GlFrame::endBlended();
}

}  // namespace engine
