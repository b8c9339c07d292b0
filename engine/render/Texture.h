#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/data/Asset.h"

namespace engine {

// A 2D image: its size and either RGBA8 pixels or a procedural recipe that the art builder turns into
// pixels. Shared like every asset: a material whose main texture is swapped shows the new one on every
// renderer that uses it. The backend uploads the pixels again whenever `revision` changes.
class Texture : public Asset {
    HORDE_TYPE(Texture)
public:
    int width = 0;          ///< [pixels, >= 0] Level data.
    int height = 0;         ///< [pixels, >= 0] Level data.
    std::string recipe;     ///< Procedural art recipe; empty when the pixels are given. Level data.

    /// Row-major RGBA8, bottom row first; empty until set.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    bool hasPixels() const { return !pixels_.empty(); }
    /// Takes `rgba` (w x h x 4 bytes) as the image and its size. False with a message naming the texture
    /// when the size does not match; the texture is then unchanged.
    bool setPixels(int w, int h, std::vector<std::uint8_t> rgba, std::string* error = nullptr);
    /// The pixel at (x, y) [0..1 per channel]; transparent black outside the image or without pixels.
    glm::vec4 pixel(int x, int y) const;
    /// Raised by every change of the pixels.
    std::uint64_t revision() const { return revision_; }

    // Inline so the UI library can reflect sprites (which refer to textures) without linking render.
    static void describe(Schema<Texture>& s) {
        s.inherit<Asset>();
        s.field("width", &Texture::width).field("height", &Texture::height).field("recipe", &Texture::recipe);
    }

private:
    std::vector<std::uint8_t> pixels_;
    std::uint64_t revision_ = 0;
};

}  // namespace engine
