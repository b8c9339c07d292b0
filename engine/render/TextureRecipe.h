#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Texture;

// The procedural art language of texture recipes: a pattern name followed by key=value settings,
// separated by blanks, sized by the texture's width and height:
//
//   skin base=#6f8f55 mottle=#4f6b3c:0.35 scratches=#3a2a20:0.08 seed=11
//
// A colour is #rgb, #rgba, #rrggbb or #rrggbbaa; "colour:amount" pairs a colour with a strength, a
// width or a density [0..1]; numbers are decimal. Every pattern tiles seamlessly, and the same recipe
// and size always give the same pixels. Patterns and their keys (`base` is the ground colour of all):
//
//   solid    base
//   checker  base check=#c cells=N                    squares of two colours, N across [1..256]
//   noise    base shade=#c:amount scale=N             cloudy blend towards `shade`, N blobs across
//   skin     base mottle=#c:amount scratches=#c:density veins=#c:density
//   cloth    base weave=#c:amount                     a fine two-thread weave
//   tiles    base grout=#c:width cells=N              N x N floor tiles with grout lines
//   bricks   base mortar=#c:width rows=N              running-bond bricks, N rows high
//   planks   base grain=#c:amount boards=N frame=#c   N vertical boards, framed (a crate side)
//   stripes  base band=#c:width bands=N               N horizontal bands
//   icon     base ink=#c shape=speaker|muted|coin     a flat symbol in the middle (UI icons; base may be clear)
//   splat    base ink=#c drops=N                      a ragged blot and N spatters (floor marks; base clear)
//
// All patterns also take `noise=amount` (per-pixel brightness grain [0..1]) and `seed=N`. A width is a
// fraction of one cell (a tile, a brick's height, a band's period) and is at least one pixel wide.
class TextureRecipe {
public:
    /// Makes `width` x `height` RGBA8 pixels, bottom row first, from `recipe` [sizes 1..4096]. False
    /// with a message naming the word at fault (its pattern, key or value) when the recipe is malformed.
    static bool generate(std::string_view recipe, int width, int height, std::vector<std::uint8_t>& rgba,
                         std::string& error);

    /// Bakes the texture's recipe into its pixels at its own size. False with a message naming the
    /// texture when it has no recipe, no size, or a malformed recipe; the texture is then unchanged.
    static bool bake(Texture& texture, std::string& error);
};

}  // namespace engine
