#pragma once
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/data/Asset.h"
#include "engine/render/Texture.h"

namespace engine {

// A rectangle of a texture drawn by UI images (icons, bars). Header-only so the UI library can use
// sprites without linking the render library.
class Sprite : public Asset {
    HORDE_TYPE(Sprite)
public:
    Texture* texture = nullptr;   ///< Borrowed from the asset registry. Level data, required to draw.
    /// x, y, width, height in the texture [pixels, origin bottom-left]; a zero size takes the whole texture.
    glm::vec4 rect{0.0f};

    /// The rectangle as texture coordinates (u0, v0, u1, v1) [0..1]; the whole texture without a size.
    glm::vec4 uvRect() const {
        if (texture == nullptr || rect.z <= 0.0f || rect.w <= 0.0f || texture->width <= 0 || texture->height <= 0) {
            return {0.0f, 0.0f, 1.0f, 1.0f};
        }
        const float w = static_cast<float>(texture->width), h = static_cast<float>(texture->height);
        return {rect.x / w, rect.y / h, (rect.x + rect.z) / w, (rect.y + rect.w) / h};
    }

    static void describe(Schema<Sprite>& s) {
        s.inherit<Asset>();
        s.field("texture", &Sprite::texture).field("rect", &Sprite::rect);
    }
};

}  // namespace engine
