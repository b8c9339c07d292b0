/*
 * Builds one frame of the 2D layer as indexed triangles. Each shape appends its vertices and
 * indices, then calls extend, which counts them into the last batch or opens a new one when the
 * texture differs. Batches therefore cover the index array without gaps, in drawing order.
 */
#include "engine/render/UiDrawList.h"

#include <algorithm>

#include <glm/common.hpp>

namespace engine {

void UiDrawList::clear(glm::vec2 screen) {
    screen_ = glm::max(screen, glm::vec2(1.0f));
    vertices_.clear();
    indices_.clear();
    batches_.clear();
}

// Call this after appending the shape's indices: with 18 stored, 6 of them new, a new batch starts
// at 12.
void UiDrawList::extend(const Texture* texture, std::uint32_t indexCount) {
    if (batches_.empty() || batches_.back().texture != texture) {
        batches_.push_back({texture, static_cast<std::uint32_t>(indices_.size() - indexCount), 0});
    }
    batches_.back().indexCount += indexCount;
}

void UiDrawList::addRect(glm::vec2 min, glm::vec2 max, glm::vec4 color, const Texture* texture, glm::vec4 uv) {
    // The negated comparisons also reject NaN corners.
    if (!(max.x > min.x) || !(max.y > min.y) || color.a <= 0.0f) return;
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    vertices_.push_back({{min.x, min.y}, {uv.x, uv.y}, color});
    vertices_.push_back({{max.x, min.y}, {uv.z, uv.y}, color});
    vertices_.push_back({{max.x, max.y}, {uv.z, uv.w}, color});
    vertices_.push_back({{min.x, max.y}, {uv.x, uv.w}, color});
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    extend(texture, 6);
}

void UiDrawList::addFrame(glm::vec2 min, glm::vec2 max, float thickness, glm::vec4 color) {
    // Half of each side is the cap, so opposite strips never overlap: a 10 by 4 frame asked for 3
    // gets 2.
    const float t = std::min({thickness, (max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f});
    if (!(t > 0.0f)) return;
    addRect(min, {max.x, min.y + t}, color);
    addRect({min.x, max.y - t}, max, color);
    // The side strips leave out the corners, which would otherwise blend twice in a translucent
    // colour.
    addRect({min.x, min.y + t}, {min.x + t, max.y - t}, color);
    addRect({max.x - t, min.y + t}, {max.x, max.y - t}, color);
}

void UiDrawList::addTriangle(const Vertex& a, const Vertex& b, const Vertex& c, const Texture* texture) {
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), {a, b, c});
    indices_.insert(indices_.end(), {base, base + 1, base + 2});
    extend(texture, 3);
}

}  // namespace engine
