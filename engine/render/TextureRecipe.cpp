/*
 * Turns a line of text such as "bricks base=#a43 rows=6" into RGBA8 pixels. The text is first
 * parsed and checked against a table of patterns and their keys, and the resulting recipe is then
 * only read. A painter colours a float buffer pixel by pixel, adds grain and, for one pattern,
 * strokes, and finally rounds the buffer to bytes. All variation comes from hashes of position and
 * seed, so equal text and size repeat the same picture. Failures before painting leave the
 * caller's pixels untouched and give a message.
 */
#include "engine/render/TextureRecipe.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include <glm/common.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Texture.h"
#include "engine/core/Text.h"

namespace engine {

namespace {

// Longest side accepted. At 4096 x 4096 the painter's buffer of four floats a pixel already takes
// 256 MiB.
constexpr int kMaxSize = 4096;

/// One setting: a colour (with an optional amount after ':') or a number.
struct Setting {
    // Tells a colour setting from a numeric one; color and amount have meaning only when this is
    // true.
    bool isColor = false;
    glm::vec4 color{1.0f};
    // Separates an amount of 0 written in the recipe from no amount at all, which takes the
    // pattern's own fallback.
    bool hasAmount = false;
    float amount = 0.0f;
    float number = 0.0f;
};

// One row of the pattern table. The transparent comparator std::less<> lets the sets be searched
// with a string_view without building a string.
struct Pattern {
    const char* name;
    std::set<std::string, std::less<>> colorKeys;   ///< Keys taking a colour (maybe with an amount).
    std::set<std::string, std::less<>> countKeys;   ///< Keys taking a whole count [1..256].
    std::set<std::string, std::less<>> shapes = {}; ///< Words the key `shape` takes; none: no such key.
};

// The parser and its error messages both read this table, so a key must be listed here to be
// accepted. A new pattern also needs a branch in Painter::pixelAt, or it paints as plain base. The
// list is built once, on the first call.
const std::vector<Pattern>& patterns() {
    static const std::vector<Pattern> list = {
        {"solid", {}, {}},
        {"checker", {"check"}, {"cells"}},
        {"noise", {"shade"}, {"scale"}},
        {"skin", {"mottle", "scratches", "veins"}, {}},
        {"cloth", {"weave"}, {}},
        {"tiles", {"grout"}, {"cells"}},
        {"bricks", {"mortar"}, {"rows"}},
        {"planks", {"grain", "frame"}, {"boards"}},
        {"stripes", {"band"}, {"bands"}},
        {"icon", {"ink"}, {}, {"speaker", "muted", "coin"}},
        {"splat", {"ink"}, {"drops"}},
    };
    return list;
}

// The keys a pattern takes, for the unknown-key message: the three common ones, then its own in
// the sets' alphabetical order. For bricks this gives "base, noise, seed, mortar, rows".
std::string keyList(const Pattern& p) {
    std::string out = "base, noise, seed";
    for (const std::string& k : p.colorKeys) out += ", " + k;
    for (const std::string& k : p.countKeys) out += ", " + k;
    if (!p.shapes.empty()) out += ", shape";
    return out;
}

// Value of a hex digit in either case, or -1 for another character, which parseColor uses as its
// validity test.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts 3, 4, 6 or 8 hex digits after '#'; other lengths, a bare '#' included, fail. All digits
// are checked before the first write, so out is unchanged on failure.
bool parseColor(std::string_view s, glm::vec4& out) {
    if (s.empty() || s[0] != '#') return false;
    s.remove_prefix(1);
    for (char c : s) if (hexDigit(c) < 0) return false;
    const std::size_t n = s.size();
    if (n == 3 || n == 4) {
        for (std::size_t i = 0; i < 4; ++i) {
            // Times 17 doubles the digit, so #f is ff (15 * 17 = 255) and #8 is 88 (136). A
            // missing fourth digit means opaque.
            out[static_cast<int>(i)] = i < n ? static_cast<float>(hexDigit(s[i]) * 17) / 255.0f : 1.0f;
        }
        return true;
    }
    if (n == 6 || n == 8) {
        for (std::size_t i = 0; i < 4; ++i) {
            // Two digits make a byte: "80" is 8 * 16 + 0 = 128. With six digits the fourth round
            // has 2 * i = 6, not below n, and alpha becomes 255.
            const int byte = 2 * i < n ? hexDigit(s[2 * i]) * 16 + hexDigit(s[2 * i + 1]) : 255;
            out[static_cast<int>(i)] = static_cast<float>(byte) / 255.0f;
        }
        return true;
    }
    return false;
}

// Integer hashing gives noise that is the same on every machine and every run.
std::uint32_t hash3(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    // Unsigned arithmetic wraps by definition, so the products may overflow freely. Changing a
    // constant or shift here changes every generated texture that uses noise.
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// Keeps the top 24 bits and divides by 2^24. A float holds 24 bits exactly, so the result lies in
// [0, 1) and never rounds up to 1.
float hash01(int x, int y, std::uint32_t seed) {
    return static_cast<float>(hash3(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) >> 8) / 16777216.0f;
}

// Remainder that stays in [0, period) for negative i as well: wrap(-1, 8) is (-1 + 8) % 8 = 7,
// where % alone gives -1. The period must be positive.
int wrap(int i, int period) { return ((i % period) + period) % period; }

/// Value noise in [0, 1] over a lattice that repeats every `period` cells, so the texture tiles.
float valueNoise(float x, float y, int px, int py, std::uint32_t seed) {
    // floor, not a plain cast, so that a negative coordinate still lands in the cell to its left
    // and the fractions stay in [0, 1).
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    // Smoothstep weights have zero slope at both ends, which hides the lattice lines that straight
    // interpolation would show.
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    // The corners wrap, not the position: with px = 4 and x = 3.5 the corners are columns 3 and 0,
    // so the right edge leads into the left one.
    auto at = [&](int i, int j) { return hash01(wrap(i, px), wrap(j, py), seed); };
    const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return glm::mix(glm::mix(a, b, sx), glm::mix(c, d, sx), sy);
}

/// Octaves of value noise from `cells` blobs across, each octave twice as fine and half as strong.
float fbm(float u, float v, int cellsX, int cellsY, int octaves, std::uint32_t seed) {
    float sum = 0.0f, weight = 0.0f, amp = 1.0f;
    for (int o = 0; o < octaves; ++o) {
        // The period doubles together with the frequency, so every octave still repeats over u and
        // v in [0, 1]. From 4 cells the octaves have 4, 8, 16 and 32.
        const int px = cellsX << o, py = cellsY << o;
        // A seed per octave keeps the finer lattices from repeating the values of the coarse one.
        const std::uint32_t octaveSeed = seed + static_cast<std::uint32_t>(o) * 101u;
        sum += amp * valueNoise(u * static_cast<float>(px), v * static_cast<float>(py), px, py, octaveSeed);
        weight += amp;
        amp *= 0.5f;
    }
    // Dividing by the summed weights, 1 + 0.5 + 0.25 + 0.125 = 1.875 for four octaves, brings the
    // result back to [0, 1] whatever their number.
    return sum / weight;
}

// Eased step from 0 at e0 to 1 at e1, flat outside. smooth(0.35, 0.75, 0.55) has t = 0.5 and
// returns 0.5.
float smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Scales brightness and leaves alpha alone, so shading never changes how transparent a pixel is.
// Channels are clamped, so a factor above 1 can flatten bright colours to white.
glm::vec4 shadeRgb(glm::vec4 c, float factor) {
    return {std::clamp(c.r * factor, 0.0f, 1.0f), std::clamp(c.g * factor, 0.0f, 1.0f),
            std::clamp(c.b * factor, 0.0f, 1.0f), c.a};
}

/// The parsed recipe and what the pattern functions read from it.
struct Recipe {
    std::string pattern;
    std::map<std::string, Setting, std::less<>> settings;
    std::string shape;
    std::uint32_t seed = 1;
    float grain = 0.0f;
    glm::vec4 base{0.5f, 0.5f, 0.5f, 1.0f};

    // The pointer leads into the map and is null for a key the recipe left out, which is how
    // patterns tell a default from a choice.
    const Setting* get(std::string_view key) const {
        auto it = settings.find(key);
        return it == settings.end() ? nullptr : &it->second;
    }
    // parse has already held count keys to whole numbers in [1, 256], so callers divide by the
    // result unchecked. A fallback must keep to that range too.
    int count(std::string_view key, int fallback) const {
        const Setting* s = get(key);
        return s ? static_cast<int>(s->number) : fallback;
    }
};

// Fills r from the text, or returns false with a message at the first problem. r may be partly
// filled by then, so it is of use only after true.
bool parse(std::string_view text, Recipe& r, std::string& error) {
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        // The words are views into text, not copies; what outlives this call is copied into
        // strings.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    if (words.empty()) {
        error = "empty recipe";
        return false;
    }
    r.pattern = std::string(words[0]);
    const Pattern* pattern = nullptr;
    for (const Pattern& p : patterns()) if (r.pattern == p.name) pattern = &p;
    if (!pattern) {
        std::string names;
        for (const Pattern& p : patterns()) names += (names.empty() ? "" : ", ") + std::string(p.name);
        error = "unknown pattern \"" + r.pattern + "\" (patterns: " + names + ")";
        return false;
    }
    for (std::size_t w = 1; w < words.size(); ++w) {
        const std::string_view word = words[w];
        const std::size_t eq = word.find('=');
        // Splits at the first '=' and refuses a word without one or with nothing before it.
        if (eq == std::string_view::npos || eq == 0) {
            error = "\"" + std::string(word) + "\" is not key=value";
            return false;
        }
        const std::string key(word.substr(0, eq));
        const std::string_view value = word.substr(eq + 1);
        // Always returns false, so a branch can set the message and fail in one statement. It
        // copies the expected text, so passing a temporary string's c_str() is fine.
        auto bad = [&](const char* expected) {
            error = r.pattern + " " + key + "=" + std::string(value) + ": expected " + expected;
            return false;
        };
        if (r.settings.count(key)) {
            error = r.pattern + ": key " + key + " given twice";
            return false;
        }
        Setting s;
        const bool colorKey = key == "base" || pattern->colorKeys.count(key) > 0;
        if (colorKey) {
            const std::size_t colon = value.find(':');
            if (!parseColor(value.substr(0, colon), s.color)) return bad("a colour #rgb, #rgba, #rrggbb or #rrggbbaa");
            s.isColor = true;
            if (colon != std::string_view::npos) {
                // Only a pattern's own colour keys take an amount; each pattern decides what it
                // means, for example a blend strength, a line width or a stroke density.
                if (key == "base" || !parseNumber(value.substr(colon + 1), s.amount) || s.amount < 0.0f || s.amount > 1.0f) {
                    return bad(key == "base" ? "a colour without an amount" : "colour:amount with an amount in [0, 1]");
                }
                s.hasAmount = true;
            }
        } else if (key == "noise") {
            if (!parseNumber(value, s.number) || s.number < 0.0f || s.number > 1.0f) return bad("a number in [0, 1]");
        } else if (key == "seed") {
            if (!parseNumber(value, s.number) || s.number < 0.0f || s.number > 4294967295.0f || std::floor(s.number) != s.number) {
                // The floor comparison in the test above refuses fractions: 2.5 becomes 2, which
                // differs.
                return bad("a whole number in [0, 4294967295]");
            }
        } else if (key == "shape" && !pattern->shapes.empty()) {
            if (!pattern->shapes.count(value)) {
                std::string names;
                for (const std::string& n : pattern->shapes) names += (names.empty() ? "" : ", ") + n;
                return bad(("one of " + names).c_str());
            }
            r.shape = std::string(value);
        } else if (pattern->countKeys.count(key)) {
            if (!parseNumber(value, s.number) || s.number < 1.0f || s.number > 256.0f || std::floor(s.number) != s.number) {
                return bad("a whole number in [1, 256]");
            }
        } else {
            error = r.pattern + ": unknown key \"" + key + "\" (its keys: " + keyList(*pattern) + ")";
            return false;
        }
        // shape is stored too, though its word lives in r.shape, because the duplicate test above
        // looks only in this map.
        r.settings.emplace(key, s);
    }
    // Only a pattern with shapes has no default for them: "icon" alone fails here, while "bricks"
    // alone is a complete recipe.
    if (!pattern->shapes.empty() && r.shape.empty()) {
        error = r.pattern + ": key shape is required";
        return false;
    }
    if (const Setting* s = r.get("base")) r.base = s->color;
    if (const Setting* s = r.get("seed")) r.seed = static_cast<std::uint32_t>(s->number);
    if (const Setting* s = r.get("noise")) r.grain = s->number;
    return true;
}

/// A colour setting and its amount (with `fallback` when the recipe gives none); false when absent.
bool colorOf(const Recipe& r, std::string_view key, float fallback, glm::vec4& color, float& amount) {
    const Setting* s = r.get(key);
    if (!s) return false;
    color = s->color;
    amount = s->hasAmount ? s->amount : fallback;
    return true;
}

/// A width given as a fraction of a cell of `cellPixels`, as a fraction again but at least one pixel.
float lineFraction(float width, float cellPixels) {
    if (cellPixels <= 0.0f) return 0.0f;
    return std::min(0.5f, std::max(width * cellPixels, 1.0f) / cellPixels);
}

// Paints one recipe into a float buffer; paint must run before write. It holds the recipe by
// reference, so the recipe must outlive it.
class Painter {
public:
    Painter(const Recipe& r, int w, int h)
        : r_(r), w_(w), h_(h), pixels_(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}

    void paint() {
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                // Samples at pixel centres, so u and v never reach 0 or 1 and int(u * n) stays in
                // 0 to n - 1. At width 4 the columns give 0.125, 0.375, 0.625 and 0.875.
                const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w_);
                const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h_);
                glm::vec4 c = pixelAt(x, y, u, v);
                // Grain is centred on 1: noise=0.2 gives factors from 0.9 to 1.1. The altered seed
                // keeps it apart from the tile and brick shades, which hash small cell numbers
                // with the plain seed.
                if (r_.grain > 0.0f) c = shadeRgb(c, 1.0f + (hash01(x, y, r_.seed ^ 0x9e37u) - 0.5f) * r_.grain);
                at(x, y) = c;
            }
        }
        // Strokes change pixels other than their own, so they wait until the loop has stopped
        // overwriting the buffer.
        if (r_.pattern == "skin") scratch();
    }

    void write(std::vector<std::uint8_t>& rgba) const {
        rgba.resize(pixels_.size() * 4);
        for (std::size_t i = 0; i < pixels_.size(); ++i) {
            for (int k = 0; k < 4; ++k) {
                // Rounds to the nearest byte instead of cutting off: 0.5 * 255 = 127.5 becomes
                // 128.
                rgba[i * 4 + static_cast<std::size_t>(k)] =
                    static_cast<std::uint8_t>(std::lround(std::clamp(pixels_[i][k], 0.0f, 1.0f) * 255.0f));
            }
        }
    }

private:
    /// The pixel at (x, y), wrapping round the edges as the tiled texture does.
    glm::vec4& at(int x, int y) {
        const auto row = static_cast<std::size_t>(wrap(y, h_)), col = static_cast<std::size_t>(wrap(x, w_));
        return pixels_[row * static_cast<std::size_t>(w_) + col];
    }

    glm::vec4 pixelAt(int x, int y, float u, float v) const {
        const std::string& p = r_.pattern;
        if (p == "checker") return checker(u, v);
        if (p == "noise") return cloudy(u, v);
        if (p == "skin") return skin(u, v);
        if (p == "cloth") return cloth(x, y, u, v);
        if (p == "tiles") return tiles(u, v);
        if (p == "bricks") return bricks(u, v);
        if (p == "planks") return planks(u, v);
        if (p == "stripes") return stripes(u, v);
        if (p == "icon") return icon(x, y);
        if (p == "splat") return splat(u, v);
        return r_.base;   // solid
    }

    glm::vec4 checker(float u, float v) const {
        const int n = r_.count("cells", 8);
        glm::vec4 other = shadeRgb(r_.base, 1.25f);
        float unused = 0.0f;
        colorOf(r_, "check", 0.0f, other, unused);
        const int cx = static_cast<int>(u * static_cast<float>(n)), cy = static_cast<int>(v * static_cast<float>(n));
        // Neighbouring cells differ by one in cx + cy, so its lowest bit alternates the colours.
        return ((cx + cy) & 1) ? other : r_.base;
    }

    glm::vec4 cloudy(float u, float v) const {
        const int n = r_.count("scale", 4);
        glm::vec4 shade = shadeRgb(r_.base, 0.6f);
        float amount = 0.5f;
        colorOf(r_, "shade", 0.5f, shade, amount);
        const float t = fbm(u, v, n, n, 4, r_.seed);
        // At the default amount 0.5 the noise itself is the blend; at 1, noise of 0.5 and more
        // gives the full second tone.
        return glm::mix(r_.base, shade, std::clamp(t * amount * 2.0f, 0.0f, 1.0f));
    }

    glm::vec4 skin(float u, float v) const {
        glm::vec4 c = r_.base, tone;
        float amount = 0.0f;
        // Blotches of a second tone, strongest where the noise is highest.
        if (colorOf(r_, "mottle", 0.3f, tone, amount)) {
            const float m = fbm(u, v, 4, 4, 4, r_.seed);
            c = glm::mix(c, tone, smooth(0.35f, 0.75f, m) * std::min(1.0f, amount * 2.0f));
        }
        // Veins follow the ridges of a second noise field: where it folds back through its middle.
        if (colorOf(r_, "veins", 0.1f, tone, amount)) {
            // Noise of exactly 0.5 gives a ridge of 1, and 0 or 1 gives 0. With the default amount
            // 0.1 a vein starts at ridge 0.9, so it covers noise from 0.45 to 0.55; a larger
            // amount widens it.
            const float ridge = 1.0f - std::abs(2.0f * fbm(u, v, 3, 3, 3, r_.seed + 7u) - 1.0f);
            c = glm::mix(c, tone, smooth(1.0f - amount, 1.0f - amount * 0.3f, ridge) * 0.85f);
        }
        return shadeRgb(c, 0.92f + 0.16f * fbm(u, v, 8, 8, 2, r_.seed + 3u));
    }

    /// Short straight strokes drawn over the finished skin (they cross pattern cells, so they come after).
    void scratch() {
        glm::vec4 tone;
        float density = 0.0f;
        if (!colorOf(r_, "scratches", 0.05f, tone, density)) return;
        // The amount is a density: the default 0.05 draws 10 strokes, 1 draws 200 and 0 none.
        const int strokes = static_cast<int>(std::lround(density * 200.0f));
        const float size = static_cast<float>(std::min(w_, h_));
        for (int s = 0; s < strokes; ++s) {
            // The second hash argument, 1 to 4, serves as a channel, giving each stroke separate
            // draws for its start, angle and length.
            const float x0 = hash01(s, 1, r_.seed) * static_cast<float>(w_);
            const float y0 = hash01(s, 2, r_.seed) * static_cast<float>(h_);
            const float angle = hash01(s, 3, r_.seed) * 6.2831853f;
            const float length = (0.08f + 0.2f * hash01(s, 4, r_.seed)) * size;
            const int steps = static_cast<int>(length * 2.0f);
            for (int i = 0; i <= steps; ++i) {
                // Half-pixel steps leave no gaps at any angle. A pixel hit twice is mixed twice,
                // leaving 1/4 and then 1/16 of the skin. Strokes that leave one edge come back at
                // the opposite one through at().
                const float t = static_cast<float>(i) * 0.5f;
                glm::vec4& px = at(static_cast<int>(std::floor(x0 + std::cos(angle) * t)),
                                   static_cast<int>(std::floor(y0 + std::sin(angle) * t)));
                px = glm::mix(px, tone, 0.75f);
            }
        }
    }

    glm::vec4 cloth(int x, int y, float u, float v) const {
        glm::vec4 thread = shadeRgb(r_.base, 0.8f);
        float amount = 0.3f;
        colorOf(r_, "weave", 0.3f, thread, amount);
        // Two-pixel threads, over and under in a checkerboard; each thread is brighter along its middle.
        const bool warp = (((x >> 1) + (y >> 1)) & 1) != 0;
        const int across = warp ? x : y;
        const float ridge = (across & 1) ? 1.0f : 0.55f;
        glm::vec4 c = glm::mix(r_.base, thread, warp ? amount * 1.6f : amount * 0.4f);
        c = shadeRgb(c, 0.85f + 0.15f * ridge);
        return shadeRgb(c, 0.94f + 0.12f * fbm(u, v, 4, 4, 3, r_.seed));
    }

    glm::vec4 tiles(float u, float v) const {
        const int n = r_.count("cells", 8);
        glm::vec4 grout = shadeRgb(r_.base, 0.6f);
        float width = 0.06f;
        colorOf(r_, "grout", 0.06f, grout, width);
        const float cellPx = static_cast<float>(w_) / static_cast<float>(n);
        const float gx = lineFraction(width, cellPx);
        const float gy = lineFraction(width, static_cast<float>(h_) / static_cast<float>(n));
        const float fu = u * static_cast<float>(n), fv = v * static_cast<float>(n);
        const int cx = static_cast<int>(fu), cy = static_cast<int>(fv);
        const float lx = fu - static_cast<float>(cx), ly = fv - static_cast<float>(cy);
        // Grout lies only on the low sides of a cell, so two neighbours share one line instead of
        // drawing a double one.
        if (lx < gx || ly < gy) return grout;
        // Each tile its own shade; stains run across the whole floor.
        const float tileShade = 1.0f + (hash01(cx, cy, r_.seed) - 0.5f) * std::max(r_.grain * 2.0f, 0.1f);
        const float edge = std::min({lx - gx, 1.0f - lx, ly - gy, 1.0f - ly});
        const float bevel = edge < 0.06f ? 0.9f : 1.0f;
        const float stain = 0.9f + 0.2f * fbm(u, v, 3, 3, 4, r_.seed + 5u);
        return shadeRgb(r_.base, tileShade * bevel * stain);
    }

    glm::vec4 bricks(float u, float v) const {
        const int rows = r_.count("rows", 8);
        glm::vec4 mortar = shadeRgb(r_.base, 0.6f);
        float width = 0.08f;
        colorOf(r_, "mortar", 0.08f, mortar, width);
        const float brickH = static_cast<float>(h_) / static_cast<float>(rows);
        // Makes bricks about twice as wide as high, in a whole number per row so that rows close
        // at the edge. A 64 x 64 texture with 8 rows has 8-pixel rows and 4 bricks of 16 pixels.
        const int perRow = std::max(1, static_cast<int>(std::lround(static_cast<float>(w_) / (2.0f * brickH))));
        const float brickW = static_cast<float>(w_) / static_cast<float>(perRow);
        const float fv = v * static_cast<float>(rows);
        const int row = static_cast<int>(fv);
        const float fu = u * static_cast<float>(perRow) + ((row & 1) ? 0.5f : 0.0f);
        // Shifted rows cut a brick at the texture's edge. With 4 per row its right half starts at
        // fu = 0.5 and its left half at fu = 4.0; wrapping makes both column 0, so they share one
        // shade.
        const int col = wrap(static_cast<int>(std::floor(fu)), perRow);
        const float lx = fu - std::floor(fu), ly = fv - static_cast<float>(row);
        if (ly < lineFraction(width, brickH) || lx < lineFraction(width, brickW)) return mortar;
        const float h = hash01(col, row, r_.seed);
        glm::vec4 c = shadeRgb(r_.base, 1.0f + (h - 0.5f) * std::max(r_.grain * 2.5f, 0.15f));
        // Some bricks are burnt darker towards red, as fired clay varies.
        c.g *= 1.0f - 0.12f * hash01(col, row, r_.seed + 1u);
        return shadeRgb(c, 0.9f + 0.2f * fbm(u, v, perRow, rows, 2, r_.seed + 9u));
    }

    glm::vec4 planks(float u, float v) const {
        const int boards = r_.count("boards", 4);
        glm::vec4 grainTone = shadeRgb(r_.base, 0.7f), frame;
        float amount = 0.25f, unused = 0.0f;
        colorOf(r_, "grain", 0.25f, grainTone, amount);
        const bool framed = colorOf(r_, "frame", 0.0f, frame, unused);
        const float border = 0.12f;
        // frame holds a colour only when the recipe gave one; testing framed first keeps it from
        // being read otherwise.
        const bool inFrame = framed && (u < border || u > 1.0f - border || v < border || v > 1.0f - border);
        // The frame's grain runs along its side; the boards' grain runs along v.
        const bool horizontal = inFrame && (v < border || v > 1.0f - border) && u > border * 0.5f && u < 1.0f - border * 0.5f;
        const float along = horizontal ? u : v, across = horizontal ? v : u;
        const int lanes = inFrame ? 8 : boards;
        const float fa = across * static_cast<float>(lanes);
        const int board = static_cast<int>(fa);
        const float local = fa - static_cast<float>(board);
        const std::uint32_t boardSeed = r_.seed + static_cast<std::uint32_t>(board);
        // Many lattice cells across and only two along stretch the noise into streaks: four boards
        // get 24 across. The seed changes with the board, so streaks do not run on into the next
        // one.
        const float streak = valueNoise(across * static_cast<float>(lanes * 6), along * 2.0f, lanes * 6, 2, boardSeed);
        glm::vec4 c = glm::mix(inFrame ? frame : r_.base, grainTone, smooth(0.3f, 0.9f, streak) * std::min(1.0f, amount * 2.5f));
        c = shadeRgb(c, 1.0f + (hash01(board, inFrame ? 1 : 0, r_.seed) - 0.5f) * 0.2f);
        // One pixel as a fraction of a board. At width 64 with 4 boards it is 1/16; the first
        // column sits at 0.031 and darkens, the second at 0.094 does not.
        const float gapPx = 1.0f / (static_cast<float>(w_) / static_cast<float>(lanes));
        if (!inFrame && (local < gapPx)) c = shadeRgb(c, 0.45f);
        if (framed && !inFrame) {
            const float inner = std::min({u - border, 1.0f - border - u, v - border, 1.0f - border - v});
            if (inner < 0.03f) c = shadeRgb(c, 0.6f);   // the shadow the frame throws onto the boards
        }
        return c;
    }

    glm::vec4 stripes(float u, float v) const {
        const int bands = r_.count("bands", 2);
        glm::vec4 band = shadeRgb(r_.base, 1.4f);
        float width = 0.2f;
        colorOf(r_, "band", 0.2f, band, width);
        const float period = static_cast<float>(h_) / static_cast<float>(bands);
        const float fv = v * static_cast<float>(bands) + 0.5f * (1.0f - width);   // bands centred in their period
        const float local = fv - std::floor(fv);
        // The amount of band is the share of a period it covers, not a blend strength;
        // lineFraction keeps it at least a pixel high.
        const glm::vec4 c = local < lineFraction(width, period) ? band : r_.base;
        return shadeRgb(c, 0.93f + 0.14f * fbm(u, v, 4, 4, 3, r_.seed));
    }

    /// A flat symbol in `ink` over `base`, its edges smoothed by 4 x 4 samples a pixel.
    glm::vec4 icon(int x, int y) const {
        glm::vec4 ink{1.0f}, dark;
        float unused = 0.0f;
        colorOf(r_, "ink", 0.0f, ink, unused);
        dark = shadeRgb(ink, 0.72f);
        float cover = 0.0f, inner = 0.0f;
        for (int sy = 0; sy < 4; ++sy) {
            for (int sx = 0; sx < 4; ++sx) {
                const float u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f) / static_cast<float>(w_);
                const float v = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f) / static_cast<float>(h_);
                const int hit = iconHit(u, v);
                cover += hit > 0 ? 1.0f / 16.0f : 0.0f;
                inner += hit > 1 ? 1.0f / 16.0f : 0.0f;
            }
        }
        // The detail is weighed against the covered samples only. With 8 of 16 hit and 4 of those
        // on the detail, cover is 0.5 and the ink is half dark, then laid half over base. No hit
        // skips the division by zero.
        const glm::vec4 c = cover > 0.0f ? glm::mix(ink, dark, inner / cover) : ink;
        return glm::mix(r_.base, c, cover);
    }

    /// A blot of `ink` with a ragged edge, thinning towards it, and `drops` spatters round it, over `base`
    /// (clear, for a decal). The edge and the drops come from the seed.
    glm::vec4 splat(float u, float v) const {
        glm::vec4 ink{0.5f, 0.0f, 0.0f, 1.0f};
        float unused = 0.0f;
        colorOf(r_, "ink", 0.0f, ink, unused);
        const float du = u - 0.5f, dv = v - 0.5f;
        const float d = std::sqrt(du * du + dv * dv);
        // The edge wanders with the noise of the direction, so no two seeds give the same outline.
        const float angle = std::atan2(dv, du) / 6.2831853f + 0.5f;
        // angle runs from 0 to 1 round the blot and the noise repeats after 6 cells, so the
        // outline closes without a seam. The radius stays between 0.11 and 0.37.
        const float edge = 0.24f + 0.13f * (fbm(angle, 0.37f, 6, 1, 3, r_.seed) - 0.5f) * 2.0f;
        float cover = std::clamp((edge - d) / 0.03f, 0.0f, 1.0f);
        float depth = std::clamp((edge - d) / edge, 0.0f, 1.0f);
        // The generator restarts from the seed for every pixel, so all pixels see the same drops.
        // The number and order of draws must not depend on the pixel.
        std::uint32_t state = r_.seed * 2654435761u + 12345u;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return static_cast<float>(state >> 8) / 16777216.0f;
        };
        for (int i = 0; i < r_.count("drops", 6); ++i) {
            // The farthest drop reaches 0.44 + 0.048 = 0.488 from the centre, so no drop is cut
            // off at the texture's edge.
            const float a = next() * 6.2831853f, reach = 0.28f + 0.16f * next(), size = 0.018f + 0.03f * next();
            const float px = 0.5f + std::cos(a) * reach, py = 0.5f + std::sin(a) * reach;
            const float dd = std::sqrt((u - px) * (u - px) + (v - py) * (v - py));
            const float drop = std::clamp((size - dd) / 0.012f, 0.0f, 1.0f);
            // The strongest cover wins instead of adding up, so a drop overlapping the blot leaves
            // its denser middle as it is.
            if (drop > cover) {
                cover = drop;
                depth = 0.5f;
            }
        }
        glm::vec4 c = shadeRgb(ink, 0.75f + 0.35f * depth);
        // Ink at full cover is 0.55 opaque at the blot's rim, 0.775 in a drop and 1 at the centre,
        // times its own alpha.
        c.a = ink.a * cover * (0.55f + 0.45f * depth);
        return glm::mix(r_.base, c, cover);
    }

    /// 0 outside the shape, 1 on it, 2 on its darker detail (a coin's rim).
    int iconHit(float u, float v) const {
        const float dy = v - 0.5f;
        if (r_.shape == "coin") {
            const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + dy * dy);
            if (d > 0.44f) return 0;
            return (d > 0.33f || (std::abs(u - 0.5f) < 0.05f && std::abs(dy) < 0.2f)) ? 2 : 1;
        }
        // The speaker: a box and its cone, facing right.
        if (u >= 0.16f && u <= 0.34f && std::abs(dy) <= 0.12f) return 1;
        // The cone's half-height grows from 0.12 at the box to 0.34 at u = 0.56; halfway, at 0.45,
        // it is 0.23.
        if (u >= 0.34f && u <= 0.56f && std::abs(dy) <= 0.12f + (u - 0.34f) / 0.22f * 0.22f) return 1;
        if (r_.shape == "muted") {
            // A cross where the sound waves would be.
            const float cu = u - 0.76f;
            const bool inBox = std::abs(cu) <= 0.14f && std::abs(dy) <= 0.14f;
            return inBox && (std::abs(cu - dy) < 0.06f || std::abs(cu + dy) < 0.06f) ? 1 : 0;
        }
        // Two arcs round the cone's mouth, at radii 0.16 and 0.30 and 0.07 thick, cut to a wedge
        // opening right. Any shape not tested above ends here, so a new one needs its own branch
        // first.
        const float du = u - 0.56f, d = std::sqrt(du * du + dy * dy);
        if (du <= 0.0f || std::abs(dy) > du * 1.3f) return 0;
        return (std::abs(d - 0.16f) < 0.035f || std::abs(d - 0.30f) < 0.035f) ? 1 : 0;
    }

    const Recipe& r_;
    int w_, h_;
    std::vector<glm::vec4> pixels_;
};

}  // namespace

bool TextureRecipe::generate(std::string_view recipe, int width, int height, std::vector<std::uint8_t>& rgba,
                             std::string& error) {
    // Checked before anything is allocated; the painter relies on both sides being at least 1 for
    // its divisions and wrapping.
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) {
        error = "size " + std::to_string(width) + " x " + std::to_string(height) + " outside [1, " +
                std::to_string(kMaxSize) + "]";
        return false;
    }
    Recipe r;
    if (!parse(recipe, r, error)) return false;
    Painter painter(r, width, height);
    painter.paint();
    painter.write(rgba);
    return true;
}

bool TextureRecipe::bake(Texture& texture, std::string& error) {
    const std::string who = "texture " + (texture.name().empty() ? std::string("(unnamed)") : texture.name());
    if (texture.recipe.empty()) {
        error = who + ": no recipe to bake";
        return false;
    }
    // Painting goes into a local buffer, so a bad recipe leaves the texture's present pixels
    // alone.
    std::vector<std::uint8_t> rgba;
    std::string why;
    if (!generate(texture.recipe, texture.width, texture.height, rgba, why)) {
        error = who + " recipe \"" + texture.recipe + "\": " + why;
        return false;
    }
    // Hands over the buffer without a copy. The message of a refusal here comes from setPixels
    // itself.
    return texture.setPixels(texture.width, texture.height, std::move(rgba), &error);
}

}  // namespace engine
