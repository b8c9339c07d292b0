/*
 * Bakes a TrueType file into one glyph atlas and turns UTF-8 text into quads that sample it.
 * Loading packs the glyphs of two code point ranges into an alpha bitmap, then flips it into the
 * texture. Metrics and advances are stored in baked pixels, and the measuring and layout methods
 * scale them by size / bakePixels. Both decode text and add up kerned advances through the same
 * helpers, which replace characters the atlas lacks with '?'.
 */
#include "engine/render/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// A block of consecutive code points. The order of the blocks in kRanges is also the order of
// their glyphs in Impl::chars.
struct Range {
    int first;
    int count;
};
constexpr Range kRanges[] = {{0x20, 0x7F - 0x20}, {0xA0, 0x100 - 0xA0}};
// 95 + 96 = 191 glyphs. This must stay the sum of the counts in kRanges, because it sizes the
// array that load() fills and glyphIndex() indexes.
constexpr int kGlyphs = (0x7F - 0x20) + (0x100 - 0xA0);

/// The next code point of `s` from `i` (advancing it); malformed bytes read as '?'.
int nextCodePoint(std::string_view s, std::size_t& i) {
    // Needs i < s.size(); callers check this first. At least one byte is consumed per call, so
    // decoding loops always progress.
    const auto c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = 0, cp = 0;
    // The lead byte tells how many continuation bytes follow and holds the top bits. C3 A9 gives
    // cp = 3 and one extra byte, then (3 << 6) | 0x29 = 0xE9.
    if ((c & 0xE0u) == 0xC0u) { extra = 1; cp = c & 0x1F; }
    else if ((c & 0xF0u) == 0xE0u) { extra = 2; cp = c & 0x0F; }
    else if ((c & 0xF8u) == 0xF0u) { extra = 3; cp = c & 0x07; }
    else return '?';
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed, so a cut-off sequence followed by 'A'
        // reads as '?' and then 'A'.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0u) != 0x80u) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

}  // namespace

struct Font::Impl {
    // `info` points into these bytes and kerning reads them on later calls, so they must live,
    // unmoved, as long as the font.
    std::vector<unsigned char> file;
    stbtt_fontinfo info{};
    float bakePixels = 48.0f;
    float unitScale = 1.0f;   ///< Font units to baked pixels.
    float ascent = 0.0f, descent = 0.0f, lineGap = 0.0f;   ///< [baked pixels]
    int atlasW = 0, atlasH = 0;
    std::vector<stbtt_packedchar> chars = std::vector<stbtt_packedchar>(kGlyphs);
    Texture atlas;

    /// Index into `chars`, with '?' standing in for what the atlas lacks.
    int glyphIndex(int cp) const {
        int base = 0;
        for (const Range& r : kRanges) {
            // `base` counts the glyphs of the ranges already passed: 0xE9 lies 73 into the second
            // range, giving 95 + 73 = 168.
            if (cp >= r.first && cp < r.first + r.count) return base + cp - r.first;
            base += r.count;
        }
        return '?' - kRanges[0].first;
    }
    // Kerning has to use the pair that is really drawn, so this makes the same '?' substitution as
    // glyphIndex(), but returns a code point.
    int shownCodePoint(int cp) const {
        for (const Range& r : kRanges) if (cp >= r.first && cp < r.first + r.count) return cp;
        return '?';
    }
    /// Advance of `cp` followed by `next` (0: none) [baked pixels].
    float advance(int cp, int next) const {
        float a = chars[static_cast<std::size_t>(glyphIndex(cp))].xadvance;
        if (next > 0) {
            // The kern value comes in font units and needs unitScale, whereas xadvance is already
            // in baked pixels.
            a += unitScale * static_cast<float>(stbtt_GetCodepointKernAdvance(&info, shownCodePoint(cp), shownCodePoint(next)));
        }
        return a;
    }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::load(const std::filesystem::path& file, std::string& error, float bakePixels) {
    auto impl = std::make_unique<Impl>();
    impl->bakePixels = std::clamp(bakePixels, 8.0f, 128.0f);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "font " + file.string() + ": cannot be read";
        return nullptr;
    }
    impl->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const int offset = stbtt_GetFontOffsetForIndex(impl->file.data(), 0);
    if (impl->file.size() < 12 || offset < 0 || !stbtt_InitFont(&impl->info, impl->file.data(), offset)) {
        error = "font " + file.string() + ": not a TrueType font";
        return nullptr;
    }
    // This scale makes ascent plus descent equal bakePixels, which is why a `size` given to the
    // metric methods is the font's height.
    impl->unitScale = stbtt_ScaleForPixelHeight(&impl->info, impl->bakePixels);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl->info, &asc, &desc, &gap);
    impl->ascent = static_cast<float>(asc) * impl->unitScale;
    // stb_truetype reports the descent as negative below the baseline. It is stored positive so
    // that line and block heights can simply add it.
    impl->descent = static_cast<float>(-desc) * impl->unitScale;
    impl->lineGap = static_cast<float>(gap) * impl->unitScale;

    // Grows the atlas until every glyph fits; at 48 pixels Latin-1 takes 512 x 512.
    std::vector<unsigned char> alpha;
    bool packed = false;
    for (int side = 256; side <= 4096 && !packed; side *= 2) {
        impl->atlasW = impl->atlasH = side;
        // Each attempt starts from a blank bitmap, since a failed smaller one may have drawn some
        // of its glyphs already.
        alpha.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
        stbtt_pack_context pack;
        // Two texels of padding keep neighbouring glyphs from bleeding into each other when the
        // atlas is filtered.
        if (!stbtt_PackBegin(&pack, alpha.data(), side, side, 0, 2, nullptr)) break;
        stbtt_pack_range ranges[2];
        int base = 0;
        for (int r = 0; r < 2; ++r) {
            ranges[r] = {};
            ranges[r].font_size = impl->bakePixels;
            ranges[r].first_unicode_codepoint_in_range = kRanges[r].first;
            ranges[r].num_chars = kRanges[r].count;
            // Each range writes its own slice of `chars`, the second from index 95, which is the
            // layout glyphIndex() computes.
            ranges[r].chardata_for_range = impl->chars.data() + base;
            base += kRanges[r].count;
        }
        // Zero means at least one glyph did not fit, so the loop retries with twice the side and
        // every entry of `chars` is written anew.
        packed = stbtt_PackFontRanges(&pack, impl->file.data(), 0, ranges, 2) != 0;
        stbtt_PackEnd(&pack);
    }
    if (!packed) {
        error = "font " + file.string() + ": the glyphs do not fit a 4096 x 4096 atlas";
        return nullptr;
    }
    // The bitmap comes top row first; textures keep the bottom row first.
    const int w = impl->atlasW, h = impl->atlasH;
    // Starting at 255 makes every pixel white; the loop below replaces just the alpha byte, at
    // offset 3 of each pixel.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u, 255);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            rgba[(static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4u + 3u] =
                alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
        }
    }
    impl->atlas.setName("FontAtlas " + file.filename().string());
    impl->atlas.setPixels(w, h, std::move(rgba));
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<Font>(new Font(std::move(impl)));
}

Font* Font::standard(std::string* error) {
    static std::unique_ptr<Font> font;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        // Set before loading, so a failure is neither retried nor logged again; `failure` keeps
        // the reason for later callers.
        tried = true;
        font = load(kDefaultFile, failure);
        if (!font) Log::get().error(failure + "; text is not drawn");
    }
    if (!font && error) *error = failure;
    return font.get();
}

const Texture& Font::atlas() const { return impl_->atlas; }

float Font::lineHeight(float size) const {
    return (impl_->ascent + impl_->descent + impl_->lineGap) * size / impl_->bakePixels;
}

float Font::ascent(float size) const { return impl_->ascent * size / impl_->bakePixels; }

float Font::descent(float size) const { return impl_->descent * size / impl_->bakePixels; }

float Font::lineWidth(std::string_view utf8, float size) const {
    float w = 0.0f;
    for (std::size_t i = 0; i < utf8.size();) {
        const int cp = nextCodePoint(utf8, i);
        if (cp == '\n') break;
        std::size_t j = i;
        // Looks ahead through a copy of the index, leaving `i` in place. The following character
        // matters just for kerning, and a line break counts as none.
        const int next = j < utf8.size() ? nextCodePoint(utf8, j) : 0;
        w += impl_->advance(cp, next == '\n' ? 0 : next);
    }
    return w * size / impl_->bakePixels;
}

void Font::layout(std::string_view utf8, float size, glm::vec2 min, glm::vec2 max, HAlign h, VAlign v, bool wrap,
                  std::vector<Quad>& out) const {
    // Written as a negation so that a NaN size is rejected as well.
    if (!(size > 0.0f) || utf8.empty()) return;
    const float scale = size / impl_->bakePixels;
    const float maxWidth = std::max(max.x - min.x, 0.0f);

    // Lines as byte ranges: hard breaks at '\n'; soft breaks at the last blank that keeps the line inside.
    struct Line { std::size_t begin, end; float width; };
    std::vector<Line> lines;
    std::size_t lineStart = 0, lastBlank = std::string_view::npos;
    float width = 0.0f, widthAtBlank = 0.0f;
    for (std::size_t i = 0; i <= utf8.size();) {
        // The loop runs one step past the last byte to close the final line. `lines` therefore has
        // at least one entry, and text ending in '\n' gets an empty last line.
        if (i == utf8.size()) {
            lines.push_back({lineStart, i, width});
            break;
        }
        const std::size_t at = i;
        const int cp = nextCodePoint(utf8, i);
        if (cp == '\n') {
            lines.push_back({lineStart, at, width});
            lineStart = i;
            width = 0.0f;
            lastBlank = std::string_view::npos;
            continue;
        }
        std::size_t j = i;
        const int next = j < utf8.size() ? nextCodePoint(utf8, j) : 0;
        const float adv = impl_->advance(cp, next == '\n' ? 0 : next) * scale;
        // With advances of 10 and a maxWidth of 40, "ab cd" reaches 40 after 'c'; 'd' would make
        // 50, so the line ends at the blank with width 20. Blanks themselves never trigger a
        // break, and a word with no blank before it on its line overflows.
        if (wrap && cp != ' ' && width + adv > maxWidth && lastBlank != std::string_view::npos) {
            lines.push_back({lineStart, lastBlank, widthAtBlank});
            lineStart = lastBlank + 1;
            width = 0.0f;
            lastBlank = std::string_view::npos;
            // Goes back to the character after the blank, so the carried-over word is measured
            // again from zero. Each wrap moves lineStart forward, so this cannot repeat forever.
            i = lineStart;
            continue;
        }
        if (cp == ' ') {
            lastBlank = at;
            // Taken before the blank's own advance is added, so a wrapped line is centred or
            // right-aligned without its trailing blank.
            widthAtBlank = width;
        }
        width += adv;
    }

    const float lineH = lineHeight(size);
    // From the top of the first line to the bottom of the last; the line gap counts between lines
    // but not after the last one.
    const float blockH = lineH * static_cast<float>(lines.size() - 1) + ascent(size) + descent(size);
    // y points up, so the first baseline lies one ascent below the block's top edge; the other
    // alignments only move that edge.
    float baseline = max.y - ascent(size);
    if (v == VAlign::Middle) baseline = (min.y + max.y) * 0.5f + blockH * 0.5f - ascent(size);
    else if (v == VAlign::Bottom) baseline = min.y + blockH - ascent(size);

    const float aw = static_cast<float>(impl_->atlasW), ah = static_cast<float>(impl_->atlasH);
    for (const Line& line : lines) {
        float x = min.x;
        if (h == HAlign::Center) x = (min.x + max.x) * 0.5f - line.width * 0.5f;
        else if (h == HAlign::Right) x = max.x - line.width;
        for (std::size_t i = line.begin; i < line.end;) {
            const int cp = nextCodePoint(utf8, i);
            std::size_t j = i;
            const int next = j < line.end ? nextCodePoint(utf8, j) : 0;
            const stbtt_packedchar& g = impl_->chars[static_cast<std::size_t>(impl_->glyphIndex(cp))];
            // Glyphs with an empty box, such as the space, add no quad but still advance x.
            if (g.x1 > g.x0 && g.y1 > g.y0) {
                Quad q;
                // Offsets are y-down from the baseline in baked pixels.
                q.min = {x + g.xoff * scale, baseline - g.yoff2 * scale};
                // yoff is negative above the baseline, so subtracting it raises the edge: baseline
                // 100, yoff -20 and scale 0.5 give a top of 110.
                q.max = {x + g.xoff2 * scale, baseline - g.yoff * scale};
                // Packed boxes count rows from the top, but the texture was flipped in load(). In
                // a 512-pixel atlas a glyph bottom at y1 = 128 becomes v = 0.75.
                q.uv = {static_cast<float>(g.x0) / aw, 1.0f - static_cast<float>(g.y1) / ah,
                        static_cast<float>(g.x1) / aw, 1.0f - static_cast<float>(g.y0) / ah};
                out.push_back(q);
            }
            x += impl_->advance(cp, next) * scale;
        }
        baseline -= lineH;
    }
}

}  // namespace engine
