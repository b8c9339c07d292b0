/*
 * Reads single pixels from an RGBA8 picture and saves the whole as a PNG, checking the public size
 * fields against the buffer first.
 */
#include "engine/render/RgbaImage.h"

#include <stb_image_write.h>

namespace engine {

glm::vec4 RgbaImage::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return glm::vec4(0.0f);
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4u;
    // Size and buffer are set separately, so a column and row inside the size can still lie past
    // the bytes.
    if (i + 3 >= pixels.size()) return glm::vec4(0.0f);
    return glm::vec4(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]) / 255.0f;
}

bool RgbaImage::writePng(const std::filesystem::path& file, std::string& error) const {
    if (empty() || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u) {
        error = "PNG " + file.string() + ": no picture to write (" + std::to_string(width) + " x " +
                std::to_string(height) + ", " + std::to_string(pixels.size()) + " bytes)";
        return false;
    }
    // The last argument is the row stride in bytes: four per pixel, no padding.
    if (!stbi_write_png(file.c_str(), width, height, 4, pixels.data(), width * 4)) {
        error = "PNG " + file.string() + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace engine
