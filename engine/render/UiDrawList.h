#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace engine {

class Texture;

// The 2D layer drawn over the 3D scene: coloured, optionally textured triangles in screen pixels
// (origin bottom-left, y up), in drawing order. The UI fills one each frame and the backend draws it;
// consecutive shapes with the same texture share one batch. Textures are borrowed and must outlive the
// frame. Reused from frame to frame, so a steady UI does not touch the heap.
class UiDrawList {
public:
    struct Vertex {
        glm::vec2 position{0.0f};   ///< [pixels, origin bottom-left]
        glm::vec2 uv{0.0f};         ///< [0..1, v up]
        glm::vec4 color{1.0f};      ///< RGBA [0..1], multiplied with the texture.
    };
    struct Batch {
        const Texture* texture = nullptr;   ///< Null: plain colour.
        std::uint32_t firstIndex = 0;
        std::uint32_t indexCount = 0;
    };

    /// Empties the list for a screen of `screen` pixels [> 0 each].
    void clear(glm::vec2 screen);
    glm::vec2 screen() const { return screen_; }

    /// An axis-aligned rectangle [min, max] with texture coordinates (u0, v0, u1, v1).
    void addRect(glm::vec2 min, glm::vec2 max, glm::vec4 color, const Texture* texture = nullptr,
                 glm::vec4 uv = {0.0f, 0.0f, 1.0f, 1.0f});
    /// A rectangle's outline `thickness` pixels wide, inside [min, max].
    void addFrame(glm::vec2 min, glm::vec2 max, float thickness, glm::vec4 color);
    /// One triangle; its vertices carry their own colours and texture coordinates.
    void addTriangle(const Vertex& a, const Vertex& b, const Vertex& c, const Texture* texture = nullptr);

    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    const std::vector<Batch>& batches() const { return batches_; }
    bool empty() const { return indices_.empty(); }
    /// Triangles listed [>= 0].
    std::size_t triangleCount() const { return indices_.size() / 3; }

private:
    void extend(const Texture* texture, std::uint32_t indexCount);

    glm::vec2 screen_{1.0f};
    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<Batch> batches_;
};

}  // namespace engine
