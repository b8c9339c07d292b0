#pragma once
// The command console of horde-sim: one engine with the level-data loader and every module's types, driven
// one text command at a time. Each command answers one JSON object:
//
//   {"cmd": "get", "value": ...}         a query
//   {"cmd": "frames", "ok": true}        an action
//   {"cmd": "get", "error": "..."}       a failure; the console goes on with the next command
//
// Frames advance only on `frames` and `seconds`, each frame by the console's frame time (1/60 s unless
// set), so a run is the same every time for the same script and seed. Owns its engine unless given one;
// the preference store is the process-wide one, opened on the first `pref-` command.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class Engine;
class SettableClock;
}

namespace sim {

class ScriptConsole {
public:
    /// Makes the engine; `echoLog` sends engine log lines to stderr as well as to `log`.
    explicit ScriptConsole(bool echoLog = false);
    /// Drives an engine made and readied elsewhere (an autopilot's), which must outlive the console.
    explicit ScriptConsole(engine::Engine& borrowed);
    ~ScriptConsole();
    ScriptConsole(const ScriptConsole&) = delete;
    ScriptConsole& operator=(const ScriptConsole&) = delete;

    // Bounds that keep one line from hanging the console or exhausting memory; each answers an error.
    static constexpr std::size_t kMaxLineBytes = 1 << 20;      ///< Longest command line.
    static constexpr std::int64_t kMaxFrames = 10'000'000;     ///< Most frames one `frames` or `seconds` runs.
    static constexpr double kMaxTimeScale = 100.0;             ///< Largest `time-scale`.
    static constexpr int kMaxJsonDepth = 64;                   ///< Deepest nesting of a JSON argument.
    static constexpr std::size_t kMaxTextBytes = 64 * 1024;    ///< Longest text `pref-set` stores.

    /// Runs one command line. Blank lines and lines starting with '#' answer null (nothing to print).
    nlohmann::json run(std::string_view line);

    /// Some command has answered an error since the console was made.
    bool failed() const { return failures_ > 0; }
    std::size_t failures() const { return failures_; }   ///< Commands that answered an error so far.

    /// Real seconds each frame advances by [s, > 0].
    float frameTime() const { return frameTime_; }

    engine::Engine& engine() { return *engine_; }       ///< The console's own engine (current while it lives).

    /// Every command with its arguments and what it answers, for `horde-sim --help`.
    static std::string commandHelp();

    struct Args;   // a parsed command line (ScriptConsole.cpp)

private:
    using Handler = nlohmann::json (ScriptConsole::*)(Args&);
    struct Command {
        const char* name;
        const char* args;      ///< Argument words as shown in the help.
        const char* summary;   ///< What it does and answers.
        Handler handler;
        bool query;            ///< Answers a value; otherwise an action answering ok.
    };
    static const std::vector<Command>& commands();

    nlohmann::json load(Args& a);
    nlohmann::json loadAdditive(Args& a);
    nlohmann::json unload(Args& a);
    nlohmann::json scenes(Args& a);
    nlohmann::json frames(Args& a);
    nlohmann::json seconds(Args& a);
    nlohmann::json wait(Args& a);
    nlohmann::json setFrameTime(Args& a);
    nlohmann::json timeScale(Args& a);
    nlohmann::json seed(Args& a);
    nlohmann::json axis(Args& a);
    nlohmann::json keyDown(Args& a);
    nlohmann::json keyUp(Args& a);
    nlohmann::json get(Args& a);
    nlohmann::json set(Args& a);
    nlohmann::json call(Args& a);
    nlohmann::json object(Args& a);
    nlohmann::json children(Args& a);
    nlohmann::json find(Args& a);
    nlohmann::json findTag(Args& a);
    nlohmann::json time(Args& a);
    nlohmann::json prefGet(Args& a);
    nlohmann::json prefSet(Args& a);
    nlohmann::json log(Args& a);
    // The game's local clock and culture, which the console takes over at its first clock command.
    nlohmann::json clock(Args& a);
    nlohmann::json clockAdvance(Args& a);
    nlohmann::json locale(Args& a);
    engine::SettableClock& settableClock();
    nlohmann::json clockAnswer();

    nlohmann::json loadScene(Args& a, bool additive);
    void runFrames(std::uint64_t count);

    std::unique_ptr<engine::Engine> own_;   ///< Null when the engine is borrowed.
    engine::Engine* engine_ = nullptr;
    float frameTime_ = 1.0f / 60.0f;
    std::size_t failures_ = 0;
    std::unique_ptr<engine::SettableClock> clock_;   ///< The game's clock once a clock command ran.
};

}  // namespace sim
