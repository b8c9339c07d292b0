/*
 * Replaces a texture's size, pixels and revision together, and reads single pixels back as floats.
 */
#include "engine/render/Texture.h"

namespace engine {

bool Texture::setPixels(int w, int h, std::vector<std::uint8_t> rgba, std::string* error) {
    // The signs are tested before the casts, which would turn a negative into a huge size; 0 x 0
    // with no bytes passes.
    const bool sizeOk = w >= 0 && h >= 0 &&
                        rgba.size() == static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u;
    if (!sizeOk) {
        if (error) {
            *error = "texture " + name() + ": " + std::to_string(rgba.size()) + " bytes given for " +
                     std::to_string(w) + " x " + std::to_string(h) + " RGBA pixels";
        }
        return false;
    }
    width = w;
    height = h;
    pixels_ = std::move(rgba);
    ++revision_;
    return true;
}

glm::vec4 Texture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return glm::vec4(0.0f);
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4u;
    // The size can come from level data before there are pixels, so the buffer is checked too.
    if (at + 3 >= pixels_.size()) return glm::vec4(0.0f);
    return glm::vec4(pixels_[at], pixels_[at + 1], pixels_[at + 2], pixels_[at + 3]) / 255.0f;
}

}  // namespace engine
