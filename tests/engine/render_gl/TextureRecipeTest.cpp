/*
 * Feeds one-line text recipes to the texture generator and checks the RGBA bytes that come back,
 * four per pixel. The checks rest on properties of the picture, such as its size, its number of
 * distinct colours and equality between two runs, so most of them hold whatever the exact pattern
 * looks like. Refused recipes must return false and leave a message that names the fault. Baking
 * takes the same path through a Texture, which supplies the size and the recipe and receives the
 * pixels.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/Texture.h"
#include "engine/render/TextureRecipe.h"

namespace {

using namespace engine;

// Packs a pixel into one 32-bit key with red in the low byte, so two pixels share an entry only
// when all four channels match, alpha included. Opaque #ff8000 becomes 0xff0080ff.
std::set<std::uint32_t> colours(const std::vector<std::uint8_t>& rgba) {
    std::set<std::uint32_t> out;
    // Adding 3 to the index, instead of subtracting it from the unsigned size, keeps an empty
    // buffer from wrapping round; it gives an empty set.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        // The casts come before the shifts because a byte would otherwise promote to signed int,
        // which a shift by 24 can overflow.
        out.insert(static_cast<std::uint32_t>(rgba[i]) | static_cast<std::uint32_t>(rgba[i + 1]) << 8 |
                   static_cast<std::uint32_t>(rgba[i + 2]) << 16 | static_cast<std::uint32_t>(rgba[i + 3]) << 24);
    }
    return out;
}

TEST(TextureRecipeTest, EveryPatternFillsTheSizeWithMoreThanOneColourAndRepeatsItself) {
    // The recipes of the game's art, and one of each other pattern.
    const char* recipes[] = {
        "skin base=#6f8f55 mottle=#4f6b3c:0.35 scratches=#3a2a20:0.08 seed=11",
        "skin base=#8e3b2f mottle=#5c1f19:0.45 veins=#2b0f0c:0.12 seed=23",
        "cloth base=#2f4f7f weave=#253f66:0.3 seed=5",
        "tiles base=#6b6358 grout=#48423b:0.06 cells=8 noise=0.12 seed=3",
        "bricks base=#7a5a46 mortar=#4a3a30:0.08 rows=8 noise=0.1 seed=7",
        "planks base=#8a6436 grain=#5e4222:0.25 boards=4 frame=#4a3318 seed=9",
        "stripes base=#a3261c band=#e0c02a:0.2 bands=2 noise=0.08 seed=13",
        "checker base=#556 check=#667 cells=4",
        "noise base=#5a4 shade=#231:0.3 scale=8",
        "icon base=#0000 ink=#fff shape=speaker",
        "icon base=#0000 ink=#fff shape=muted",
        "icon base=#0000 ink=#fc2 shape=coin",
    };
    for (const char* recipe : recipes) {
        // Fresh buffers for each recipe, so pixels from an earlier one cannot satisfy the checks.
        std::vector<std::uint8_t> a, b;
        std::string error;
        ASSERT_TRUE(TextureRecipe::generate(recipe, 64, 32, a, error)) << recipe << ": " << error;
        EXPECT_EQ(a.size(), 64u * 32u * 4u) << recipe;
        // Two is the floor because an icon may hold just its ground and its ink.
        EXPECT_GE(colours(a).size(), 2u) << recipe;
        ASSERT_TRUE(TextureRecipe::generate(recipe, 64, 32, b, error));
        EXPECT_EQ(a, b) << recipe << ": the same recipe gives the same pixels";
    }
}

TEST(TextureRecipeTest, SolidIsOneColourAndSeedsChangeTheNoise) {
    std::vector<std::uint8_t> px;
    std::string error;
    ASSERT_TRUE(TextureRecipe::generate("solid base=#ff8000", 8, 8, px, error)) << error;
    // A count of one lets the first pixel speak for the whole picture, and stops the test before
    // px[0] is read from an empty buffer.
    ASSERT_EQ(colours(px).size(), 1u);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 128);
    EXPECT_EQ(px[2], 0);
    // The recipe gives six digits and no alpha, which must come out opaque.
    EXPECT_EQ(px[3], 255);

    std::vector<std::uint8_t> one, two;
    ASSERT_TRUE(TextureRecipe::generate("noise base=#5a4 seed=1", 32, 32, one, error));
    // The recipes differ in nothing but the seed, so a difference in pixels comes from it.
    ASSERT_TRUE(TextureRecipe::generate("noise base=#5a4 seed=2", 32, 32, two, error));
    EXPECT_NE(one, two);
}

TEST(TextureRecipeTest, MalformedRecipesAreRefusedNamingTheWordAtFault) {
    struct Case { const char* recipe; const char* mentions; };
    const Case cases[] = {
        {"", "empty"},
        {"marble base=#fff", "unknown pattern \"marble\""},
        {"tiles base=#fff grot=#000:0.1", "unknown key \"grot\""},
        {"tiles base=#ffff0", "base=#ffff0"},
        {"tiles base=#fff:0.5", "without an amount"},
        {"tiles base=#fff grout=#000:1.5", "grout=#000:1.5"},
        {"bricks rows=0", "rows=0"},
        {"bricks rows=2.5", "whole number"},
        {"stripes base=#fff base=#000", "given twice"},
        {"cloth weave", "not key=value"},
        {"icon ink=#fff", "shape is required"},
        {"icon shape=star", "shape=star: expected one of coin, muted, speaker"},
        {"tiles shape=coin", "unknown key \"shape\""},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> px;
        std::string error;
        EXPECT_FALSE(TextureRecipe::generate(c.recipe, 8, 8, px, error)) << c.recipe;
        // A fragment is enough, so the wording around it may change, but the word at fault must
        // stay in the message.
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.recipe << " -> " << error;
    }
}

TEST(TextureRecipeTest, BakingSetsTheTexturePixelsAtItsSizeOrNamesTheTexture) {
    Texture t;
    t.setName("FloorTiles");
    t.width = 32;
    t.height = 16;
    t.recipe = "tiles base=#6b6358 cells=4";
    std::string error;
    ASSERT_TRUE(TextureRecipe::bake(t, error)) << error;
    EXPECT_EQ(t.pixels().size(), 32u * 16u * 4u);
    // The first successful bake takes the revision to 1.
    EXPECT_EQ(t.revision(), 1u);

    Texture bad;
    bad.setName("WallBricks");
    bad.width = bad.height = 8;
    bad.recipe = "bricks mortar=red";
    EXPECT_FALSE(TextureRecipe::bake(bad, error));
    EXPECT_NE(error.find("texture WallBricks"), std::string::npos) << error;
    // A failed bake must leave the texture without pixels.
    EXPECT_FALSE(bad.hasPixels());

    Texture empty;
    empty.setName("Sized");
    empty.recipe = "solid";
    EXPECT_FALSE(TextureRecipe::bake(empty, error)) << "no size";
    // The error string still held the WallBricks message before this call, so finding this name
    // shows that bake wrote a new one.
    EXPECT_NE(error.find("Sized"), std::string::npos) << error;
}

}  // namespace

TEST(TextureRecipeTest, IconsAreInkOnAClearGroundAndTheMutedSpeakerDiffers) {
    std::vector<std::uint8_t> on, off;
    std::string error;
    ASSERT_TRUE(TextureRecipe::generate("icon base=#0000 ink=#fff shape=speaker", 32, 32, on, error)) << error;
    ASSERT_TRUE(TextureRecipe::generate("icon base=#0000 ink=#fff shape=muted", 32, 32, off, error)) << error;
    // Reads the fourth byte of a pixel. The row length of 32 is fixed here and must match the size
    // generated above: (14, 16) is pixel 526, so its alpha is byte 2107.
    auto alpha = [](const std::vector<std::uint8_t>& px, int x, int y) { return px[static_cast<std::size_t>((y * 32 + x) * 4 + 3)]; };
    EXPECT_EQ(alpha(on, 0, 0), 0) << "the corner is clear";
    EXPECT_EQ(alpha(on, 14, 16), 255) << "the cone is inked";
    EXPECT_NE(on, off);
}
