#include "engine/data/JsonFile.h"

#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace engine {

using nlohmann::json;

namespace {

// Reads the parsed text once more as events, tracking where it is (a JSON pointer) and the keys seen in
// each open object, to catch a key given twice. A pass of its own rather than a callback of the parse: the
// library's callback parser looks through the parent's elements at the end of every object, which makes
// a long array of objects quadratic.
class DuplicateKeys : public json::json_sax_t {
public:
    bool null() override { return advance(); }
    bool boolean(bool) override { return advance(); }
    bool number_integer(number_integer_t) override { return advance(); }
    bool number_unsigned(number_unsigned_t) override { return advance(); }
    bool number_float(number_float_t, const string_t&) override { return advance(); }
    bool string(string_t&) override { return advance(); }
    bool binary(binary_t&) override { return advance(); }
    bool start_object(std::size_t) override {
        frames_.push_back({false, 0, {}, {}});
        return true;
    }
    bool key(string_t& k) override {
        Frame& top = frames_.back();
        top.key = k;
        if (!top.keys.insert(top.key).second) {
            duplicate_ = "key \"" + top.key + "\" given twice in the object at " + pointer(frames_.size() - 1);
            return false;   // the first one found is the one reported
        }
        return true;
    }
    bool end_object() override { return end(); }
    bool start_array(std::size_t) override {
        frames_.push_back({true, 0, {}, {}});
        return true;
    }
    bool end_array() override { return end(); }
    bool parse_error(std::size_t position, const std::string&, const json::exception&) override {
        errorAt_ = position;
        return false;
    }

    const std::string& duplicate() const { return duplicate_; }
    std::size_t errorAt() const { return errorAt_; }   ///< Bytes read when the text failed [counts from 1].

private:
    struct Frame {
        bool array;
        std::size_t index;
        std::set<std::string> keys;
        std::string key;
    };
    bool end() {
        frames_.pop_back();
        return advance();
    }
    bool advance() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
        return true;
    }
    /// The pointer of the value that frame `depth` is (the frames above it give the steps).
    std::string pointer(std::size_t depth) const {
        std::string p;
        for (std::size_t i = 0; i < depth; ++i) {
            p += "/" + (frames_[i].array ? std::to_string(frames_[i].index) : frames_[i].key);
        }
        return p.empty() ? "the top" : p;
    }
    std::vector<Frame> frames_;
    std::string duplicate_;
    std::size_t errorAt_ = 0;
};

/// The parser's reason without its own prefix (its line count is of the lexer, not of the text).
std::string reason(const json::parse_error& e) {
    std::string what = e.what();
    const std::size_t col = what.find("column ");
    if (col != std::string::npos) {
        const std::size_t colon = what.find(": ", col);
        if (colon != std::string::npos) return what.substr(colon + 2);
    }
    const std::size_t bracket = what.find("] ");
    return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

}  // namespace

std::pair<std::size_t, std::size_t> JsonFile::lineColumn(std::string_view text, std::size_t offset) {
    if (offset > text.size()) offset = text.size();
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return {line, offset - lineStart + 1};
}

bool JsonFile::parse(std::string_view text, const std::string& display, json& out, std::string& error) {
    try {
        out = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        // `byte` counts from 1 and names the last character read: the one that broke the syntax.
        const std::size_t offset = e.byte == 0 ? 0 : e.byte - 1;
        auto [line, column] = lineColumn(text, offset);
        error = display + ": line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason(e);
        return false;
    } catch (const json::out_of_range&) {
        // A number beyond the range of a double (1e400): the library says so without a place, the event
        // pass finds it.
        DuplicateKeys events;
        json::sax_parse(text.begin(), text.end(), &events);
        const std::size_t offset = events.errorAt() == 0 ? 0 : events.errorAt() - 1;
        auto [line, column] = lineColumn(text, offset);
        error = display + ": line " + std::to_string(line) + ", column " + std::to_string(column) +
                ": number out of range";
        return false;
    }
    DuplicateKeys keys;
    json::sax_parse(text.begin(), text.end(), &keys);
    if (!keys.duplicate().empty()) {
        error = display + ": " + keys.duplicate();
        return false;
    }
    return true;
}

bool JsonFile::read(const std::filesystem::path& file, const std::string& display, json& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = display + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), display, out, error);
}

std::string JsonFile::describe(const nlohmann::json& j) {
    if (j.is_array()) return "array of " + std::to_string(j.size());
    if (j.is_number()) return "number " + j.dump();
    return j.type_name();
}

}  // namespace engine
