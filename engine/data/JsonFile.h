#pragma once
// Reading one level-data file as JSON. Beyond what the parser checks, a key given twice in one object
// is refused (the parser would keep the later value without a word). Messages start with the file's
// display name and give the line and column of a syntax error.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace engine {

class JsonFile {
public:
    /// Reads and parses `file`; false with "<display>: line L, column C: ..." or "<display>: ..." in `error`.
    static bool read(const std::filesystem::path& file, const std::string& display, nlohmann::json& out,
                     std::string& error);
    /// Parses `text` with the same checks.
    static bool parse(std::string_view text, const std::string& display, nlohmann::json& out, std::string& error);
    /// What a value is, for "got ..." in messages: its type, a number's digits or an array's size.
    static std::string describe(const nlohmann::json& value);
    /// Line and column (both from 1) of the byte at `offset` (from 0; the end of the text is allowed).
    static std::pair<std::size_t, std::size_t> lineColumn(std::string_view text, std::size_t offset);
};

}  // namespace engine
