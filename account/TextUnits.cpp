#include "account/TextUnits.h"

#include <limits>

#include <unicode/ustring.h>

namespace account {

std::size_t utf16Length(std::string_view text) {
    if (text.empty()) return 0;
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return text.size();
    // Preflight only: with no destination ICU reports the length it would need.
    int32_t units = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(nullptr, 0, &units, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) return text.size();
    return static_cast<std::size_t>(units);
}

}  // namespace account
