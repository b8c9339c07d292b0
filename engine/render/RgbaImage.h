#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace engine {

// A picture read back from the GPU: RGBA8 pixels, top row first (as image files and screens count
// rows), and its PNG file. Owns its pixels.
class RgbaImage {
public:
    int width = 0;                       ///< [pixels, >= 0]
    int height = 0;                      ///< [pixels, >= 0]
    std::vector<std::uint8_t> pixels;    ///< width x height x 4 bytes, top row first.

    bool empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
    /// The pixel at column x, row y from the top [0..1 per channel]; transparent black outside.
    glm::vec4 at(int x, int y) const;
    /// Writes a PNG file (through stb_image_write). False with a message naming the file when the image
    /// is empty or the file cannot be written.
    bool writePng(const std::filesystem::path& file, std::string& error) const;
};

}  // namespace engine
