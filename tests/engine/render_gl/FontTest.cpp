/*
 * Checks font loading, the glyph atlas and text layout by measuring the quads that layout hands
 * back, with no drawing involved. SetUp fetches the standard font for each test, and lines() turns
 * quads back into a count of text rows, which the wrapping checks rest on. Positions have y going
 * up, so the first row lies just under the rect's top.
 */
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/Font.h"
#include "engine/render/Texture.h"

namespace {

using namespace engine;

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        font = Font::standard(&error);
        // Skipping here keeps the test body from running, so the tests use the font without a null
        // check.
        if (!font) GTEST_SKIP() << error;
    }
    /// Lines a layout at `size` under a rect top of `top` takes, from where its glyphs' middles fall.
    std::size_t lines(const std::vector<Font::Quad>& quads, float top, float size = 20.0f) const {
        std::set<int> rows;
        for (const Font::Quad& q : quads) {
            // With a line height of 25 and a top of 100, a glyph middle at 88 gives 0.48, row 0,
            // and one at 63 gives 1.48, row 1. The set keeps each row once.
            rows.insert(static_cast<int>(std::floor((top - (q.min.y + q.max.y) * 0.5f) / font->lineHeight(size))));
        }
        return rows.size();
    }
    Font* font = nullptr;
    std::string error;
};

TEST_F(FontTest, TheAtlasHoldsGlyphCoverage) {
    const Texture& atlas = font->atlas();
    ASSERT_TRUE(atlas.hasPixels());
    int covered = 0;
    for (int y = 0; y < atlas.height; y += 2) {
        // Every second texel both ways is sampled, so the count is about a quarter of the covered
        // texels.
        for (int x = 0; x < atlas.width; x += 2) covered += atlas.pixel(x, y).a > 0.5f ? 1 : 0;
    }
    EXPECT_GT(covered, 1000);
    EXPECT_GE(font->lineHeight(20.0f) + 1e-3f, font->ascent(20.0f) + font->descent(20.0f));
    EXPECT_NEAR(font->ascent(20.0f) + font->descent(20.0f), 20.0f, 0.5f);
}

TEST_F(FontTest, LayoutBreaksAtNewlinesAndWrapsAtWordsOnlyWhenAsked) {
    std::vector<Font::Quad> q;
    font->layout("SCORE:\n120", 20.0f, {0, 0}, {400, 100}, Font::HAlign::Left, Font::VAlign::Top, true, q);
    // Six glyphs in "SCORE:" and three in "120"; the newline makes no quad.
    EXPECT_EQ(q.size(), 9u) << "one quad per visible glyph";
    EXPECT_EQ(lines(q, 100.0f), 2u);

    const std::string words = "ZOMBIES WALK TO THE PLAYER";
    q.clear();
    font->layout(words, 20.0f, {0, 0}, {90, 200}, Font::HAlign::Left, Font::VAlign::Top, true, q);
    EXPECT_GE(lines(q, 200.0f), 3u);
    for (const Font::Quad& g : q) EXPECT_LE(g.max.x, 90.5f) << "wrapped words stay inside";
    q.clear();
    font->layout(words, 20.0f, {0, 0}, {90, 200}, Font::HAlign::Left, Font::VAlign::Top, false, q);
    EXPECT_EQ(lines(q, 200.0f), 1u);

    // Centred text sits around the middle; its width is what lineWidth says.
    q.clear();
    font->layout("HORDE", 30.0f, {0, 0}, {300, 50}, Font::HAlign::Center, Font::VAlign::Middle, false, q);
    ASSERT_FALSE(q.empty());
    const float left = q.front().min.x, right = q.back().max.x;
    EXPECT_NEAR((left + right) * 0.5f, 150.0f, 3.0f);
    EXPECT_NEAR(font->lineWidth("HORDE", 30.0f), right - left, 6.0f);
}

TEST_F(FontTest, AMissingFileIsAnErrorNamingIt) {
    std::string why;
    EXPECT_EQ(Font::load("/nonexistent/Nope.ttf", why), nullptr);
    EXPECT_NE(why.find("/nonexistent/Nope.ttf"), std::string::npos) << why;
}

}  // namespace
