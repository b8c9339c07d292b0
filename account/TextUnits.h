#pragma once
#include <cstddef>
#include <string_view>

namespace account {

/// The length of UTF-8 `text` in 16-bit units (as UTF-16 would hold it): a character outside the Basic
/// Multilingual Plane counts 2. A malformed byte sequence counts one unit per replacement character.
std::size_t utf16Length(std::string_view text);

}  // namespace account
