/*
 * Turns one line of text into one JSON answer by running a command on an engine. run splits the
 * line with Args, finds its first word in the commands() table and calls that handler, which reads
 * its arguments before acting and either returns a value or throws CommandError; run turns a throw
 * into an error answer and counts it. Handlers that work on behaviours go through objectAt and
 * behaviourOf, then the type's fields or operations. Between lines the console keeps its engine,
 * the frame time, the failure count and a settable clock, made on first use and installed globally
 * until the console is destroyed.
 */
#include "apps/horde-sim/ScriptConsole.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <glm/vec3.hpp>

#include "level/GameContent.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldJson.h"
#include "engine/data/ObjectPath.h"
#include "engine/data/RefResolver.h"
#include "engine/data/SceneLoader.h"
#include "engine/core/TypeInfo.h"
#include "engine/input/Input.h"
#include "engine/platform/AppLoop.h"
#include "engine/platform/LocalClock.h"
#include "services/PreferenceStore.h"
#include "engine/core/Text.h"

using nlohmann::json;

namespace sim {

namespace {

/// A command that cannot be carried out; its message becomes the answer's "error".
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Compares with a fixed set instead of asking std::isspace, so the answer does not depend on the C
// locale and a negative char is simply not a blank.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The result is a view into the caller's buffer, so it must not outlive that buffer. A text of
// blanks alone gives an empty view.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The console quotes the words it quotes back with single quotes, and at most the start of a long one, so
// an answer stays short whatever the line held.
constexpr std::size_t kQuotedBytes = 80;
// A word of 200 bytes becomes its first 80 bytes in quotes followed by "... (200 bytes)". The cut
// counts bytes and may fall inside a multi-byte character, so whoever prints the answer must cope
// with invalid UTF-8, as runScript does when it dumps with the replace handler.
std::string inQuotes(std::string_view s) {
    if (s.size() <= kQuotedBytes) return engine::inQuotes(s, '\'');
    return engine::inQuotes(s.substr(0, kQuotedBytes), '\'') + "... (" + std::to_string(s.size()) + " bytes)";
}

// The type of v decides what engine::parseNumber accepts. Only the form of the word is checked
// here; each caller checks its own range, and must do so before narrowing the 64-bit result.
std::int64_t parseInt(const std::string& word, const char* what) {
    std::int64_t v = 0;
    if (!engine::parseNumber(word, v)) throw CommandError(std::string(what) + " must be an integer, not " + inQuotes(word));
    return v;
}

double parseNumber(const std::string& word, const char* what) {
    double v = 0.0;
    if (!engine::parseNumber(word, v)) throw CommandError(std::string(what) + " must be a number, not " + inQuotes(word));
    return v;
}

using engine::floatJson;

json vec3Json(glm::vec3 v) { return json::array({floatJson(v.x), floatJson(v.y), floatJson(v.z)}); }

/// The key numbers a script may name instead of giving the number.
struct KeyName {
    // Points at a string literal, so the table can be constexpr and nothing needs freeing.
    const char* name;
    int code;
};
// Matched exactly, including case: "space" is not found here, goes on to the number parser and is
// refused.
constexpr KeyName kKeyNames[] = {
    {"Backspace", engine::Key::Backspace}, {"Return", engine::Key::Return}, {"Escape", engine::Key::Escape},
    {"Space", engine::Key::Space}, {"Alpha0", engine::Key::Alpha0}, {"Alpha1", engine::Key::Alpha1},
    {"Alpha2", engine::Key::Alpha2}, {"Alpha3", engine::Key::Alpha3}, {"Alpha4", engine::Key::Alpha4},
    {"Alpha5", engine::Key::Alpha5}, {"Alpha6", engine::Key::Alpha6}, {"Alpha7", engine::Key::Alpha7},
    {"Alpha8", engine::Key::Alpha8}, {"A", engine::Key::A}, {"B", engine::Key::B}, {"D", engine::Key::D},
    {"E", engine::Key::E}, {"Q", engine::Key::Q}, {"S", engine::Key::S}, {"W", engine::Key::W}, {"UpArrow", engine::Key::UpArrow},
    {"DownArrow", engine::Key::DownArrow}, {"RightArrow", engine::Key::RightArrow},
    {"LeftArrow", engine::Key::LeftArrow}, {"Menu", engine::Key::Menu},
    {"JoystickButton0", engine::Key::JoystickButton0},
};

// Names are tried before numbers. "Alpha1" gives that key's code from the table, while "49"
// matches no name and is taken as key number 49.
int parseKey(const std::string& word) {
    for (const KeyName& k : kKeyNames) {
        if (word == k.name) return k.code;
    }
    // A misspelt name also ends up here, so the text passed for the error mentions names as well
    // as numbers.
    const std::int64_t code = parseInt(word, "CODE (a key number or name such as Space)");
    // Tested while still 64 bits wide, since the cast to int below would otherwise change a larger
    // number into some other key.
    if (code < 0 || code > std::numeric_limits<int>::max()) throw CommandError("key number out of range: " + word);
    return static_cast<int>(code);
}

// The reference is good only while the object lives, so handlers resolve the path again for each
// command instead of keeping the result between lines.
engine::GameObject& objectAt(const std::string& path) {
    if (engine::GameObject* o = engine::resolvePath(path)) return *o;
    // Walk it again only to name the step that fails.
    std::vector<engine::GameObject*> roots;
    // Gathers the roots scene by scene in the order the scenes command prints them.
    engine::Engine::current().scenes().forEachScene([&](const engine::Scene& s) {
        for (std::size_t i = 0; i < s.rootCount(); ++i) roots.push_back(s.root(i));
    });
    std::string why;
    // The result is ignored because resolvePath has already failed; the call is made for the
    // reason it leaves in why.
    engine::RefResolver::follow(roots, path, why);
    throw CommandError("no object at " + inQuotes(path) + " in the loaded scenes" + (why.empty() ? "" : ": " + why));
}

/// The console shows a reference as its bare path, the shorthand `set` and `call` accept, rather than
/// the {"ref": path} of level files.
json bareRefs(json j) {
    // Only an object whose single key is "ref" with a text value is unwrapped; everything else
    // passes through. Lists are handled item by item, so [{"ref": "A/B"}, null] becomes ["A/B",
    // null].
    if (j.is_object() && j.size() == 1 && j.contains("ref") && j["ref"].is_string()) return j["ref"];
    if (j.is_array()) {
        for (json& e : j) e = bareRefs(std::move(e));
    }
    return j;
}

// Lets get decide by the field's declared kind, not by how the JSON looks, whether bareRefs
// applies.
bool isReference(engine::FieldKind k) { return k == engine::FieldKind::Object || k == engine::FieldKind::Component; }

// path serves only the error message. When the name is not found, the message lists the behaviours
// the object does have, so a script's author can correct the spelling from the answer alone.
engine::Component& behaviourOf(engine::GameObject& o, const std::string& path, const std::string& name) {
    if (engine::Component* c = o.getComponent(name)) return *c;
    std::string has;
    for (const auto& c : o.components()) has += (has.empty() ? "" : ", ") + c->typeInfo().name;
    throw CommandError(path + ": no behaviour " + inQuotes(name) + " (it has: " + (has.empty() ? "none" : has) + ")");
}

// Works for any item with a name that can be appended to a string; get and set use it for a type's
// fields, call for its operations. An empty list reads "none".
template <class Item>
std::string namesOf(const std::vector<Item>& items) {
    std::string out;
    for (const Item& i : items) out += (out.empty() ? "" : ", ") + i.name;
    return out.empty() ? "none" : out;
}

// what names the argument in each error. The steps run from cheap to costly: empty text, then the
// nesting scan, then the real parse.
json parseJson(std::string_view text, const std::string& what) {
    if (text.empty()) throw CommandError("missing " + what);
    // Values are walked recursively afterwards (printed, converted), so the nesting is bounded first. A scan
    // of its own: the library's parse callback is quadratic in the length of an array of objects.
    int depth = 0;
    // Brackets inside a string are text and must not count: "[[[" in quotes has depth 0. A
    // backslash skips the next character, so an escaped quote does not end the string early.
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Counted before the comparison, so exactly kMaxJsonDepth open levels pass and the
            // next one is refused.
            if (++depth > ScriptConsole::kMaxJsonDepth) {
                throw CommandError(what + " nests deeper than " + std::to_string(ScriptConsole::kMaxJsonDepth) + " levels");
            }
        } else if (c == ']' || c == '}') {
            // A stray closing bracket can take the count below zero. That does not matter, because
            // the parser stops with an error at that same bracket.
            --depth;
        }
    }
    try {
        // The parser must consume the whole range, so a second value after the first, as in "1 2",
        // is an error and not silently dropped.
        return json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        throw CommandError(what + " is not valid JSON (at byte " + std::to_string(e.byte) + "): " + inQuotes(text));
    } catch (const json::out_of_range&) {
        // The library's own message quotes the whole offending number.
        throw CommandError(what + " is not valid JSON (a number out of range): " + inQuotes(text));
    }
}

}  // namespace

// The words of one command line. Words are separated by blanks; a word written as a JSON string ("Main
// Camera/Gun") may hold blanks. A trailing JSON value is taken raw as the rest of the line.
struct ScriptConsole::Args {
    // Holds a view, not a copy: the line given to run must stay alive as long as this object and
    // the views that rest returns.
    explicit Args(std::string_view line) : text(trim(line)) {}

    std::string_view text;
    // Index of the first unread byte. It only moves forward, so the order in which a handler asks
    // for words is their order on the line.
    std::size_t pos = 0;

    // Skips blanks as a side effect. When it answers false, pos stands on the first character of
    // the next word, which word and end rely on.
    bool atEnd() {
        skipBlanks();
        return pos >= text.size();
    }

    /// The next word; `what` names it in the error when it is missing.
    std::string word(const char* what) {
        if (atEnd()) throw CommandError(std::string("missing ") + what);
        // A quote matters only at the start of a word: ab"c is an ordinary word of four
        // characters.
        if (text[pos] == '"') return quotedWord(what);
        const std::size_t start = pos;
        while (pos < text.size() && !isSpace(text[pos])) ++pos;
        return std::string(text.substr(start, pos - start));
    }

    /// Everything left on the line, without surrounding blanks.
    std::string_view rest() {
        // Takes the line to its end, so a handler that calls this needs no end() afterwards. An
        // empty result means nothing was left; the caller decides whether that is an error.
        skipBlanks();
        std::string_view r = trim(text.substr(pos));
        pos = text.size();
        return r;
    }

    // Handlers with a fixed number of words call this before doing anything, so a line with a word
    // too many is refused without having had any effect.
    void end() {
        if (!atEnd()) throw CommandError("unexpected " + inQuotes(text.substr(pos)));
    }

private:
    void skipBlanks() {
        while (pos < text.size() && isSpace(text[pos])) ++pos;
    }

    // Finds the closing quote by itself, then leaves the escapes to the JSON parser, so a word
    // follows the same rules as any JSON string.
    std::string quotedWord(const char* what) {
        // start keeps the opening quote, since the parser needs both quotes in the slice.
        const std::size_t start = pos++;
        while (pos < text.size() && text[pos] != '"') pos += text[pos] == '\\' ? 2 : 1;
        // A backslash moves pos by two, so one at the very end of the line can carry it past the
        // size; hence >= and not ==.
        if (pos >= text.size()) throw CommandError(std::string(what) + ": unterminated quoted word");
        // Steps over the closing quote. No blank is required after it, so "a"b reads as the two
        // words a and b.
        ++pos;
        try {
            return json::parse(text.substr(start, pos - start)).get<std::string>();
        } catch (const json::exception&) {
            throw CommandError(std::string(what) + ": bad quoted word " + std::string(text.substr(start, pos - start)));
        }
    }
};

// engine_ is taken from own_, so own_ has to be declared before it in the class. Echo is set
// before the content is installed, so that messages from the installation follow the setting too.
ScriptConsole::ScriptConsole(bool echoLog) : own_(std::make_unique<engine::Engine>()), engine_(own_.get()) {
    engine_->log().setEcho(echoLog);
    std::string error;
    // A content failure is logged and not thrown: the console still comes up and takes commands.
    if (!installGameContent(*engine_, error)) engine_->log().error("content: " + error);
}

// Uses an engine that belongs to the caller, who must keep it alive longer than the console.
// Neither its log setting nor its content is touched.
ScriptConsole::ScriptConsole(engine::Engine& borrowed) : engine_(&borrowed) {}

// The global clock is a plain pointer to the object clock_ owns. It has to be cleared here in the
// body, before the members are destroyed, or it would dangle. A console that never made a clock
// leaves the global one alone.
ScriptConsole::~ScriptConsole() {
    if (clock_) engine::LocalClock::set(nullptr);
}

// Both run and commandHelp read this table, so a new entry is runnable and documented at once. The
// last value says whether the handler's result is shown: with true run puts it under "value", with
// false it is dropped and "ok" is answered. That is why wait and clock, which change state, are
// marked true: their results are meant to be seen.
const std::vector<ScriptConsole::Command>& ScriptConsole::commands() {
    static const std::vector<Command> table = {
        {"load", "NAME", "Loads scene NAME (content/scenes/NAME.json) in place of every loaded scene.",
         &ScriptConsole::load, false},
        {"load-additive", "NAME", "Loads scene NAME on top of the loaded scenes.", &ScriptConsole::loadAdditive, false},
        {"unload", "NAME", "Unloads the loaded scene NAME.", &ScriptConsole::unload, false},
        {"scenes", "", "The loaded scenes: [{\"name\", \"roots\": [root names]}], in search order.",
         &ScriptConsole::scenes, true},
        {"frames", "N", "Runs N frames [N >= 0], each of the frame time.", &ScriptConsole::frames, false},
        {"seconds", "S", "Runs as many frames as cover S seconds of frame time [S >= 0].", &ScriptConsole::seconds,
         false},
        {"wait", "S", "Runs frames of the frame time for S seconds of wall-clock time [0 .. 60], one a frame time "
                      "apart, so that replies of outside services (the account service) arrive as in a window; "
                      "answers the frames run.",
         &ScriptConsole::wait, true},
        {"frame-time", "DT", "Sets the real length of each frame [seconds, > 0; 1/60 at start].",
         &ScriptConsole::setFrameTime, false},
        {"time-scale", "S", "Sets the game time scale [>= 0; 0 stands game time still].", &ScriptConsole::timeScale,
         false},
        {"seed", "N", "Seeds the engine's random generator [0 .. 4294967295].", &ScriptConsole::seed, false},
        {"axis", "NAME VALUE", "Sets input axis NAME (Horizontal, Vertical) [-1 .. 1], from the next frame.",
         &ScriptConsole::axis, false},
        {"key-down", "CODE", "Presses key CODE (a key number or name: Space, Escape, UpArrow...), from the next frame.",
         &ScriptConsole::keyDown, false},
        {"key-up", "CODE", "Releases key CODE, from the next frame.", &ScriptConsole::keyUp, false},
        {"get", "PATH BEHAVIOUR FIELD", "The field's value as JSON (vectors [x, y, z], references as paths or null).",
         &ScriptConsole::get, true},
        {"set", "PATH BEHAVIOUR FIELD JSON", "Sets the field from the JSON value (references as paths or null).",
         &ScriptConsole::set, false},
        {"call", "PATH BEHAVIOUR OP [JSON-ARG]", "Calls the operation; its return value (null when none).",
         &ScriptConsole::call, true},
        {"object", "PATH",
         "{\"name\", \"tag\", \"active\", \"activeInHierarchy\", \"position\", \"rotation\" (world, Euler degrees), "
         "\"scale\" (local), \"children\" (names)}.",
         &ScriptConsole::object, true},
        {"children", "PATH", "The children in order: [{\"name\", \"active\"}].", &ScriptConsole::children, true},
        {"find", "NAME", "The path of the first active object named NAME, or null.", &ScriptConsole::find, true},
        {"find-tag", "TAG", "The path of the first active object tagged TAG, or null.", &ScriptConsole::findTag, true},
        {"time", "", "{\"time\" (game seconds), \"timeScale\", \"frame\" (frames run)}.", &ScriptConsole::time, true},
        {"pref-get", "KEY", "The stored integer or text under KEY, or null when there is none.",
         &ScriptConsole::prefGet, true},
        {"pref-set", "KEY JSON", "Stores a JSON integer (32-bit) or a JSON text under KEY.", &ScriptConsole::prefSet,
         false},
        {"log", "", "The engine log lines written since the last log, oldest first.", &ScriptConsole::log, true},
        {"clock", "TIME",
         "Sets the game's local date and time (ISO 8601 in the machine's zone: 2026-03-01T10:00:00); it then "
         "moves only by clock-advance, never with frames. {\"text\" (in the locale's form), \"locale\"}.",
         &ScriptConsole::clock, true},
        {"clock-advance", "S", "Moves the game's local clock by S seconds [may be negative]; answers as clock.",
         &ScriptConsole::clockAdvance, true},
        {"locale", "NAME", "Sets the culture the game writes and reads dates in (en_US, de_DE...); answers as clock.",
         &ScriptConsole::locale, true},
    };
    return table;
}

std::string ScriptConsole::commandHelp() {
    std::string out =
        "Commands, one a line (blank lines and lines starting with '#' are skipped). Each answers one JSON\n"
        "line: {\"cmd\": ..., \"value\": ...} for a query, {\"cmd\": ..., \"ok\": true} for an action,\n"
        "{\"cmd\": ..., \"error\": ...} for a failure.\n\n";
    // The blank after the name is added only when the argument text is not empty, so "scenes" is
    // listed without a trailing blank.
    for (const Command& c : commands()) {
        out += "  " + std::string(c.name) + (*c.args ? " " : "") + c.args + "\n";
        out += "      " + std::string(c.summary) + "\n";
    }
    out +=
        "\nPATH is a slash-separated chain from a root object of any loaded scene; each step is a name (the\n"
        "first child of that name, active or not) or #i (the child at index i): Character/#0.\n"
        "BEHAVIOUR is a behaviour's type name; a word with blanks is written as a JSON string (\"Main Camera\").\n"
        "JSON and JSON-ARG take the rest of the line: 3, 1.5, true, \"text\", [1, 2, 3], \"Character/Gun\", null.\n";
    return out;
}

// A null result means there is nothing to print. It differs from a query whose value is null,
// which still gets an answer object.
json ScriptConsole::run(std::string_view line) {
    Args args(line);
    // Stands before the length check, so a comment longer than the limit is skipped and does not
    // fail.
    if (args.text.empty() || args.text.front() == '#') return nullptr;
    std::string name;
    try {
        // Inside the try, so an over-long line is answered and counted like other failures.
        // readLine passes on at most one byte more than the limit, which is just enough to be
        // caught here. No word has been read yet, so "cmd" is empty.
        if (line.size() > kMaxLineBytes) {
            throw CommandError("the line is longer than " + std::to_string(kMaxLineBytes) + " bytes");
        }
        name = args.word("command");
        for (const Command& c : commands()) {
            if (name != c.name) continue;
            // The answer is built only after the handler returns, so a throw halfway leaves no
            // partial answer.
            json value = (this->*c.handler)(args);
            json answer = json::object();
            answer["cmd"] = name;
            if (c.query) answer["value"] = std::move(value);
            else answer["ok"] = true;
            return answer;
        }
        throw CommandError("unknown command " + inQuotes(name) + " (horde-sim --help lists the commands)");
    } catch (const std::exception& e) {
        // Catching std::exception and not just CommandError means that such an exception out of
        // the engine or the JSON library also becomes an answer, and the script goes on with its
        // next line.
        ++failures_;
        json answer = json::object();
        // The answer names the command it answers, but not a line's worth of garbage.
        answer["cmd"] = name.size() <= kQuotedBytes ? name : name.substr(0, kQuotedBytes);
        answer["error"] = e.what();
        return answer;
    }
}

// Shared by load and load-additive, which differ only in the mode.
json ScriptConsole::loadScene(Args& a, bool additive) {
    const std::string name = a.word("NAME");
    a.end();
    engine::AsyncOperation op = engine_->scenes().loadScene(name, additive ? engine::LoadMode::Additive : engine::LoadMode::Single);
    // Reports a load that has already finished and failed. One still under way is answered with
    // ok, and its outcome is not waited for.
    if (op.isDone() && !op.ok()) {
        throw CommandError(op.error().empty() ? "scene " + inQuotes(name) + " did not load" : op.error());
    }
    return nullptr;
}

json ScriptConsole::load(Args& a) { return loadScene(a, false); }
json ScriptConsole::loadAdditive(Args& a) { return loadScene(a, true); }

json ScriptConsole::unload(Args& a) {
    const std::string name = a.word("NAME");
    a.end();
    // Checked first so that a wrong name gets a plain message of its own. After that the same rule
    // holds as for loading: only a failure known at once is reported.
    if (!engine_->scenes().getSceneByName(name)) throw CommandError("no loaded scene " + inQuotes(name));
    engine::AsyncOperation op = engine_->scenes().unloadSceneAsync(name);
    if (op.isDone() && !op.ok()) {
        throw CommandError(op.error().empty() ? "scene " + inQuotes(name) + " did not unload" : op.error());
    }
    return nullptr;
}

json ScriptConsole::scenes(Args& a) {
    a.end();
    json out = json::array();
    engine_->scenes().forEachScene([&](const engine::Scene& s) {
        json roots = json::array();
        for (std::size_t i = 0; i < s.rootCount(); ++i) roots.push_back(s.root(i)->name());
        // A braced list of pairs that each begin with a text becomes a JSON object, not an array
        // of arrays.
        out.push_back({{"name", s.name()}, {"roots", std::move(roots)}});
    });
    return out;
}

// Frames run back to back with the same length and no pause between them; wait adds the pauses
// itself by asking for one frame at a time.
void ScriptConsole::runFrames(std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) engine_->frame(frameTime_);
}

json ScriptConsole::frames(Args& a) {
    const std::int64_t n = parseInt(a.word("N"), "N");
    a.end();
    // Has to come before the cast to unsigned, where -1 would turn into an enormous count.
    if (n < 0 || n > kMaxFrames) throw CommandError("N must be in [0, " + std::to_string(kMaxFrames) + "]");
    runFrames(static_cast<std::uint64_t>(n));
    return nullptr;
}

json ScriptConsole::seconds(Args& a) {
    const double s = parseNumber(a.word("S"), "S");
    a.end();
    if (s < 0.0) throw CommandError("S must be >= 0");
    // Enough whole frames to cover S; the slack keeps 1.0 at 1/60 from rounding up to 61 frames.
    const double frames = std::ceil(s / static_cast<double>(frameTime_) - 1e-6);
    // Compared as a double, because converting a double too large for the integer type is
    // undefined behaviour.
    if (frames > static_cast<double>(kMaxFrames)) {
        throw CommandError("S covers more than " + std::to_string(kMaxFrames) + " frames at this frame time");
    }
    // At 1/60, S = 0.51 is 30.6 frame times and runs 31 frames. S = 0 ends as negative zero after
    // the slack and ceil, and the test sends it to 0 frames.
    runFrames(frames > 0.0 ? static_cast<std::uint64_t>(frames) : 0);
    return nullptr;
}

json ScriptConsole::wait(Args& a) {
    const double s = parseNumber(a.word("S"), "S");
    a.end();
    // Written as !(s >= 0.0) because comparisons with NaN are false: this form refuses NaN, where
    // s < 0.0 would let it through.
    if (!(s >= 0.0) || s > 60.0) throw CommandError("S must be in [0, 60] seconds");
    // The one console command that reads the clock: it waits for the world outside, not for the game.
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + std::chrono::duration<double>(s);
    std::int64_t frames = 0;
    // The deadline is looked at before each frame, so S = 0 runs none, and a frame begun just
    // before the deadline is still finished and counted.
    while (std::chrono::steady_clock::now() < until) {
        runFrames(1);
        ++frames;
        // The target is reckoned from start, not from the previous frame, so late wake-ups do not
        // add up: after 3 frames at 1/60 it is start + 0.05 s. When frames have taken too long the
        // target is already past, and the loop catches up without sleeping.
        std::this_thread::sleep_until(start + std::chrono::duration<double>(static_cast<double>(frames) * frameTime_));
    }
    return json{{"frames", frames}};
}

json ScriptConsole::setFrameTime(Args& a) {
    // Besides NaN and values out of range, the check below refuses a DT that is positive as a
    // double but becomes zero as a float, such as 1e-60; seconds divides by the stored float.
    const double dt = parseNumber(a.word("DT"), "DT");
    a.end();
    // The desktop loop hands the engine no frame longer than this, so no frame runs a burst of fixed steps.
    if (!(dt > 0.0) || dt > engine::AppLoop::kMaxFrameTime || static_cast<float>(dt) <= 0.0f) {
        throw CommandError("DT must be > 0 seconds and at most " + engine::floatJson(engine::AppLoop::kMaxFrameTime).dump());
    }
    // Only stored here; it applies from the next frame that runFrames runs, and to how seconds
    // counts its frames.
    frameTime_ = static_cast<float>(dt);
    return nullptr;
}

json ScriptConsole::timeScale(Args& a) {
    const double s = parseNumber(a.word("S"), "S");
    a.end();
    // With the frame time bounded too, one frame runs at most kMaxTimeScale x 0.1 s of fixed steps.
    if (!(s >= 0.0) || s > kMaxTimeScale) {
        throw CommandError("S must be in [0, " + engine::floatJson(kMaxTimeScale).dump() + "]");
    }
    engine_->time().setTimeScale(static_cast<float>(s));
    return nullptr;
}

json ScriptConsole::seed(Args& a) {
    const std::int64_t n = parseInt(a.word("N"), "N");
    a.end();
    // Compared in 64 bits, so 4294967296 is refused instead of wrapping round to seed 0.
    if (n < 0 || n > std::numeric_limits<std::uint32_t>::max()) throw CommandError("N must be in [0, 4294967295]");
    engine_->random().setSeed(static_cast<std::uint32_t>(n));
    return nullptr;
}

json ScriptConsole::axis(Args& a) {
    const std::string name = a.word("NAME");
    const double v = parseNumber(a.word("VALUE"), "VALUE");
    a.end();
    // Only the value is checked in this handler; the axis name is handed to Input as written.
    if (v < -1.0 || v > 1.0) throw CommandError("VALUE must be in [-1, 1]");
    engine::Input::get().setAxis(name, static_cast<float>(v));
    return nullptr;
}

json ScriptConsole::keyDown(Args& a) {
    const int code = parseKey(a.word("CODE"));
    a.end();
    engine::Input::get().pressKey(code);
    return nullptr;
}

// Reads its word through parseKey just as keyDown does, so a key pressed by name can be released
// by number.
json ScriptConsole::keyUp(Args& a) {
    const int code = parseKey(a.word("CODE"));
    a.end();
    engine::Input::get().releaseKey(code);
    return nullptr;
}

json ScriptConsole::get(Args& a) {
    // Each word gets a statement of its own because C++ leaves the order of evaluating function
    // arguments open, and the words must be taken from left to right.
    const std::string path = a.word("PATH");
    const std::string behaviour = a.word("BEHAVIOUR");
    const std::string field = a.word("FIELD");
    a.end();
    // The path is resolved first, then the behaviour, then the field, so the error names the first
    // step that fails.
    engine::Component& c = behaviourOf(objectAt(path), path, behaviour);
    const engine::FieldInfo* f = c.typeInfo().findField(field);
    if (!f) {
        throw CommandError(path + ": " + behaviour + " has no field " + inQuotes(field) + " (fields: " +
                           namesOf(c.typeInfo().fields) + ")");
    }
    json value = engine::fieldToJson(*f, c);
    // A field of another kind whose value happens to look like {"ref": "x"} is shown unchanged.
    return isReference(f->valueKind()) ? bareRefs(std::move(value)) : value;
}

json ScriptConsole::set(Args& a) {
    const std::string path = a.word("PATH");
    const std::string behaviour = a.word("BEHAVIOUR");
    const std::string field = a.word("FIELD");
    // Parsed before the object is looked up, so malformed JSON is reported even when the path is
    // wrong as well, and nothing has been changed by then.
    const json value = parseJson(a.rest(), "JSON");
    engine::Component& c = behaviourOf(objectAt(path), path, behaviour);
    const engine::FieldInfo* f = c.typeInfo().findField(field);
    if (!f) {
        throw CommandError(path + ": " + behaviour + " has no field " + inQuotes(field) + " (fields: " +
                           namesOf(c.typeInfo().fields) + ")");
    }
    std::string error;
    // The conversion follows the declared field, and its own message is passed on with the path
    // and behaviour put in front.
    if (!engine::fieldFromJson(*f, c, value, error)) throw CommandError(path + ": " + behaviour + ": " + error);
    return nullptr;
}

json ScriptConsole::call(Args& a) {
    const std::string path = a.word("PATH");
    const std::string behaviour = a.word("BEHAVIOUR");
    const std::string opName = a.word("OP");
    // Kept as raw text for now, because whether an argument is wanted, and of which kind, is known
    // only once the operation is found.
    const std::string_view argText = a.rest();
    engine::Component& c = behaviourOf(objectAt(path), path, behaviour);
    const engine::OpInfo* op = c.typeInfo().findOp(opName);
    if (!op) {
        throw CommandError(path + ": " + behaviour + " has no operation " + inQuotes(opName) + " (operations: " +
                           namesOf(c.typeInfo().ops) + ")");
    }
    const std::string where = path + ": " + behaviour + "." + opName;
    engine::Value arg;
    if (op->arg == engine::ValueKind::None) {
        // Any text counts as an argument here, even null.
        if (!argText.empty()) throw CommandError(where + " takes no argument");
    } else {
        // Caught before parseJson would report a missing JSON-ARG, so that the message can name
        // the kind expected.
        if (argText.empty()) throw CommandError(where + " takes an argument (" + engine::valueKindName(op->arg) + ")");
        std::string error;
        if (!engine::valueFromJson(parseJson(argText, "JSON-ARG"), op->arg, arg, error)) {
            throw CommandError(where + ": " + error);
        }
    }
    const engine::Value result = op->call(c, arg);
    // Because call is marked as a query, this shows as "value": null and not as a line without an
    // answer.
    if (result.isNone()) return nullptr;
    json value = engine::valueToJson(result);
    const bool reference = result.kind() == engine::ValueKind::Object || result.kind() == engine::ValueKind::Ref;
    return reference ? bareRefs(std::move(value)) : value;
}

json ScriptConsole::object(Args& a) {
    const std::string path = a.word("PATH");
    a.end();
    engine::GameObject& o = objectAt(path);
    const engine::Transform& t = o.transform();
    json children = json::array();
    // Listed by child index, inactive ones included, so the place of a name in this list is the i
    // of a #i step in a path.
    for (std::size_t i = 0; i < t.childCount(); ++i) children.push_back(t.child(i)->gameObject().name());
    json out = json::object();
    out["name"] = o.name();
    out["tag"] = o.tag();
    out["active"] = o.activeSelf();
    out["activeInHierarchy"] = o.activeInHierarchy();
    out["position"] = vec3Json(t.position());
    out["rotation"] = vec3Json(t.eulerAngles());
    // Local: a model shrunk to nothing under a parent of any size reads as 0 here.
    out["scale"] = vec3Json(t.localScale());
    out["children"] = std::move(children);
    return out;
}

json ScriptConsole::children(Args& a) {
    const std::string path = a.word("PATH");
    a.end();
    const engine::Transform& t = objectAt(path).transform();
    json out = json::array();
    for (std::size_t i = 0; i < t.childCount(); ++i) {
        const engine::GameObject& child = t.child(i)->gameObject();
        // The child's own flag, not the combined one: a child can read as active here although a
        // parent is switched off. The object command shows both.
        out.push_back({{"name", child.name()}, {"active", child.activeSelf()}});
    }
    return out;
}

json ScriptConsole::find(Args& a) {
    const std::string name = a.word("NAME");
    a.end();
    engine::GameObject* o = engine::GameObject::find(name);
    // Finding nothing is a null value and not a failure, so a script can check that an object is
    // gone. Both branches are made json because the two sides of ?: need a common type.
    return o ? json(engine::pathOf(*o)) : json(nullptr);
}

json ScriptConsole::findTag(Args& a) {
    const std::string tag = a.word("TAG");
    a.end();
    engine::GameObject* o = engine::GameObject::findWithTag(tag);
    return o ? json(engine::pathOf(*o)) : json(nullptr);
}

json ScriptConsole::time(Args& a) {
    a.end();
    const engine::Time& t = engine_->time();
    json out = json::object();
    out["time"] = t.time();
    out["timeScale"] = floatJson(t.timeScale());
    out["frame"] = t.frameCount();
    return out;
}

json ScriptConsole::prefGet(Args& a) {
    const std::string key = a.word("KEY");
    a.end();
    services::PreferenceStore& store = services::PreferenceStore::instance();
    // Has to come first: for a key that is not there, the two reads below would return their
    // defaults and look like a stored text.
    if (!store.hasKey(key)) return nullptr;
    // A key holds an integer or a text, and reading the other kind gives the default: an integer reads the
    // same whatever the default, a text does not.
    const std::int32_t asZero = store.getInt(key, 0);
    const std::int32_t asOne = store.getInt(key, 1);
    // A stored 7 reads as 7 both times and is answered as an integer. A stored "hi" reads as 0 and
    // then 1, so the text is fetched instead.
    if (asZero == asOne) return asZero;
    return store.getString(key);
}

namespace {
// Reads the store's last write error when called, so it belongs directly after the set that
// failed.
std::string notSaved(const std::string& key) {
    return inQuotes(key) + " was not saved (" + services::PreferenceStore::instance().writeError() +
           "); it holds the value for this run only";
}
}  // namespace

json ScriptConsole::prefSet(Args& a) {
    const std::string key = a.word("KEY");
    const json value = parseJson(a.rest(), "JSON");
    // Decided by how the number is written: 3 is an integer, while 3.0 is a floating-point value
    // and is refused at the end.
    if (value.is_number_integer()) {
        // The parser keeps non-negative integers as unsigned, so each form is compared in its own
        // type. Read as signed, 18446744073709551615 would come out as -1 and seem to fit.
        // 2147483647 passes, 2147483648 does not.
        const bool fits = value.is_number_unsigned()
                              ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                              : value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                    value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
        if (!fits) throw CommandError("the integer for " + inQuotes(key) + " does not fit in 32 bits");
        if (!services::PreferenceStore::instance().setInt(key, static_cast<std::int32_t>(value.get<std::int64_t>()))) {
            throw CommandError(notSaved(key));
        }
    } else if (value.is_string()) {
        // A reference into value, which avoids copying a long text before its size has been
        // checked.
        const std::string& text = value.get_ref<const std::string&>();
        // The limit counts bytes, so a text with multi-byte characters reaches it with fewer
        // characters.
        if (text.size() > kMaxTextBytes) {
            throw CommandError("the text for " + inQuotes(key) + " is longer than " + std::to_string(kMaxTextBytes) + " bytes");
        }
        if (!services::PreferenceStore::instance().setString(key, text)) throw CommandError(notSaved(key));
    } else {
        throw CommandError(std::string("pref-set stores an integer or a text, not ") + value.type_name());
    }
    return nullptr;
}

json ScriptConsole::log(Args& a) {
    a.end();
    engine::Log& engineLog = engine_->log();
    // The ring keeps the newest lines; say so rather than let a long run look complete.
    const std::size_t dropped = engineLog.dropped();
    json out = json::array();
    // Placed first because the dropped lines are older than the ones that were kept.
    if (dropped > 0) out.push_back("(" + std::to_string(dropped) + " earlier lines were dropped)");
    for (std::string& line : engineLog.drain()) out.push_back(std::move(line));
    return out;
}

// Made by the first command that needs it; until then the game reads whatever LocalClock is
// current. Later calls return the same clock, so a date set earlier survives a change of locale.
engine::SettableClock& ScriptConsole::settableClock() {
    if (!clock_) {
        // Starts where the machine's clock stands, so setting only the locale keeps today's date.
        engine::LocalClock& machine = engine::LocalClock::current();
        clock_ = std::make_unique<engine::SettableClock>(machine.nowMs(), engine::LocalClock::environmentLocale(), "");
        // From here on LocalClock::current() is the console's clock, so the machine's time has to
        // be read before this line.
        engine::LocalClock::set(clock_.get());
    }
    return *clock_;
}

json ScriptConsole::clockAnswer() {
    engine::SettableClock& c = settableClock();
    const std::string text = c.format(c.nowMs());
    // An empty text is how format shows that it failed. The new time or locale is already in place
    // when this throws.
    if (text.empty()) throw CommandError("the locale " + inQuotes(c.localeName()) + " cannot write dates");
    return {{"text", text}, {"locale", c.localeName()}};
}

json ScriptConsole::clock(Args& a) {
    const std::string when = a.word("TIME");
    a.end();
    // Parsing needs the settable clock, so even a TIME that is refused leaves that clock
    // installed, standing at the machine's time if it was just made.
    const std::optional<double> ms = settableClock().fromIso(when);
    if (!ms) throw CommandError("TIME is not an ISO 8601 local date and time like 2026-03-01T10:00:00: " + when);
    // clock_ cannot be null here, because settableClock() ran just above.
    clock_->setNowMs(*ms);
    return clockAnswer();
}

json ScriptConsole::clockAdvance(Args& a) {
    const double seconds = parseNumber(a.word("S"), "S (seconds)");
    a.end();
    // A negative number moves the clock back; there is no limit on the step in this handler.
    settableClock().advance(seconds);
    return clockAnswer();
}

json ScriptConsole::locale(Args& a) {
    const std::string name = a.word("NAME");
    a.end();
    // ICU takes any well-formed name and falls back to its root data for ones it lacks; only letters,
    // digits, '_' and '-' are let through, so the name is never more than a locale identifier.
    const bool plain = !name.empty() && name.size() <= 64 &&
                       name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-") ==
                           std::string::npos;
    // "en_US" passes, while "de_DE@collation=phonebook" is refused for its '@' and '='. The check
    // stands before settableClock(), so a refused name neither makes the clock nor changes its
    // locale.
    if (!plain) throw CommandError("NAME is not a locale name like en_US: " + name);
    settableClock().setLocale(name);
    return clockAnswer();
}

}  // namespace sim
