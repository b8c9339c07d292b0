/*
 * Converts between raw text and the percent-encoded form used in request bodies. `Form::parse`
 * cuts the body at '&' and '=' before decoding, so an encoded separator inside a value stays part
 * of it.
 */
#include "server/FormCodec.h"

namespace server {

namespace {
// Returns -1 for a character that is no hex digit, which `percentDecode` takes as a malformed
// sequence.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Needs two characters after the '%': "%4" at the end of the text is copied unchanged.
        // "%4A" gives 4 * 16 + 10 = 74, the letter J.
        if (c == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that a byte from 0x80 up gives a table index of 0 to 15: 0xE9 becomes "%E9".
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

Form Form::parse(std::string_view body) {
    Form form;
    std::size_t start = 0;
    // After the last pair `start` becomes size + 1, which ends the loop. A trailing '&' gives one
    // more, empty pair, which is skipped.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            // Only the first '=' separates: "a=b=c" gives the name "a" and the value "b=c".
            std::string name = percentDecode(pair.substr(0, eq), true);
            std::string value = eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1), true);
            form.fields_.emplace_back(std::move(name), std::move(value));
        }
        start = end + 1;
    }
    return form;
}

Form Form::of(std::vector<std::pair<std::string, std::string>> fields) {
    Form form;
    form.fields_ = std::move(fields);
    return form;
}

std::optional<std::string> Form::get(std::string_view name) const {
    for (const auto& [k, v] : fields_)
        if (k == name) return v;
    return std::nullopt;
}

}  // namespace server
