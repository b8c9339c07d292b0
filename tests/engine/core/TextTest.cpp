// The one strict number reader and the quoting of words in messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/Text.h"

using engine::parseNumber;

namespace {

// One row of a table: the text, whether it must parse, and the result, which is compared only when
// `ok` is true.
template <class T>
struct NumberCase {
    const char* text;
    bool ok;
    T value;
};

// Signs, spaces and trailing characters are the main traps: a leading minus is taken, but a
// leading plus, a space on either side or a leftover letter refuses the whole text.
TEST(ParseNumber, TakesAllOfTheTextOrNothing) {
    const NumberCase<double> doubles[] = {
        {"1.5", true, 1.5},     {"-2", true, -2.0},    {"1e3", true, 1000.0}, {"0", true, 0.0},
        {"", false, 0},         {" 1", false, 0},      {"1 ", false, 0},      {"+1", false, 0},
        {"1.5x", false, 0},     {"inf", false, 0},     {"nan", false, 0},     {"1e999", false, 0},
    };
    for (const auto& c : doubles) {
        // Names the failing text in the report, since all rows share the same checks.
        SCOPED_TRACE(c.text);
        double v = 0.0;
        EXPECT_EQ(parseNumber(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    // 2147483647 is the largest 32-bit signed value, so the row one above it must fail and not
    // wrap round.
    const NumberCase<std::int32_t> ints[] = {
        {"42", true, 42},  {"-7", true, -7},         {"2147483647", true, 2147483647},
        {"1.0", false, 0}, {"2147483648", false, 0}, {"0x10", false, 0},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(c.text);
        std::int32_t v = 0;
        EXPECT_EQ(parseNumber(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    std::uint8_t small = 0;
    EXPECT_FALSE(parseNumber("256", small)) << "out of the type's range";
    EXPECT_FALSE(parseNumber("-1", small)) << "no sign for an unsigned type";
    float f = 0.0f;
    EXPECT_FALSE(parseNumber("1e40", f)) << "beyond a float";
}

// Nothing is escaped, so a quote inside the word comes out unchanged.
TEST(InQuotes, WrapsTheWordInTheGivenQuote) {
    EXPECT_EQ(engine::inQuotes("Level1"), "\"Level1\"");
    EXPECT_EQ(engine::inQuotes("", '\''), "''");
    EXPECT_EQ(engine::inQuotes("a\"b"), "\"a\"b\"") << "the word is taken as it is";
}

}  // namespace
