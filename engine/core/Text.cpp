/*
 * Builds the quoted words used in messages; quotes inside are not escaped.
 */
#include "engine/core/Text.h"

namespace engine {

std::string inQuotes(std::string_view text, char quote) {
    std::string s;
    s.reserve(text.size() + 2);
    s += quote;
    s += text;
    s += quote;
    return s;
}

}  // namespace engine
