#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace engine {

class Texture;

// A TrueType font baked once into a glyph atlas (Latin-1: U+0020..U+007E and U+00A0..U+00FF; anything
// else shows as '?'), and the layout of text in a rectangle with it. The atlas is a texture of white
// pixels whose alpha is the glyph coverage, so tinting it colours the text; it is drawn at any size, the
// backend's mipmaps keeping small sizes smooth. Owns the font file's bytes and the atlas.
class Font {
public:
    /// The font the UI uses when nothing else is said.
    static constexpr const char* kDefaultFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    enum class HAlign : int { Left, Center, Right };
    enum class VAlign : int { Top, Middle, Bottom };

    /// One glyph's rectangle [layout units, y up] and its part of the atlas (u0, v0, u1, v1) [0..1, v up].
    struct Quad {
        glm::vec2 min{0.0f};
        glm::vec2 max{0.0f};
        glm::vec4 uv{0.0f};
    };

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// Reads and bakes a font file at `bakePixels` [pixels per line, 8..128]; null with a message naming
    /// the file when it cannot be read or is no TrueType font.
    static std::unique_ptr<Font> load(const std::filesystem::path& file, std::string& error, float bakePixels = 48.0f);
    /// The default font, baked at its first use and kept for the process; null (with the reason in
    /// `error`, and logged once) when the file is missing.
    static Font* standard(std::string* error = nullptr);

    /// White glyphs on transparent pixels, bottom row first.
    const Texture& atlas() const;

    /// Distance between baselines [layout units] at `size` (the font's height in layout units, > 0).
    float lineHeight(float size) const;
    /// Height of the tallest letters above the baseline [layout units].
    float ascent(float size) const;
    /// Depth below the baseline [layout units, >= 0].
    float descent(float size) const;
    /// Width of one line of UTF-8 text (up to its first line break) [layout units].
    float lineWidth(std::string_view utf8, float size) const;

    /// Lays `utf8` out in the rectangle [min, max] (y up) at `size`: lines break at "\n" and, with `wrap`,
    /// between words that would pass the right edge; each line is aligned on its own. Appends a quad per
    /// visible glyph; text that does not fit overflows the rectangle rather than being lost.
    void layout(std::string_view utf8, float size, glm::vec2 min, glm::vec2 max, HAlign h, VAlign v, bool wrap,
                std::vector<Quad>& out) const;

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
