#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// The form encoding of the account protocol (application/x-www-form-urlencoded) both ways. Written here
// rather than taken from the HTTP library because that one keeps its decoder internal, and because the
// server must decide what a malformed body means: a stray '%' stays as it is, '+' is a space, a field
// without '=' has an empty value, and of a repeated field the first one counts.
class Form {
public:
    /// Decodes `body`; never fails.
    static Form parse(std::string_view body);
    /// Fields already decoded (the parts of a multipart body), in their order.
    static Form of(std::vector<std::pair<std::string, std::string>> fields);
    /// The decoded value of `name`; none when the field is absent.
    std::optional<std::string> get(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

/// `text` with every byte but the unreserved ones (A-Z a-z 0-9 - _ . ~) as %XX.
std::string percentEncode(std::string_view text);
/// `text` with %XX sequences decoded; `plusIsSpace` for form fields. A malformed sequence stays as it is.
std::string percentDecode(std::string_view text, bool plusIsSpace);

}  // namespace server
