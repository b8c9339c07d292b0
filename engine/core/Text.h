#pragma once
// Small text helpers that every layer's messages and readers share.
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace engine {

/// Reads all of `text` as a number of type T (an integer or a floating type). False, with `out` unspecified,
/// when anything is left over, the number does not fit, or a floating value is not finite; no blanks, no
/// leading '+'.
template <class T>
bool parseNumber(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    if (ec != std::errc() || ptr != end) return false;
    if constexpr (std::is_floating_point_v<T>) return std::isfinite(out);
    return true;
}

/// `text` between two `quote` characters, for messages that name a word.
std::string inQuotes(std::string_view text, char quote = '"');

}  // namespace engine
