#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// The engine's log. Every line goes to stderr (unless echo is off) and into an in-memory ring that tests
// and horde-sim read back with `drain`. The ring keeps its strings between laps, so logging a short line
// in steady state does not touch the heap.
class Log {
public:
    explicit Log(std::size_t capacity = 4096);

    void write(LogLevel level, std::string_view text);
    void info(std::string_view text) { write(LogLevel::Info, text); }
    void warning(std::string_view text) { write(LogLevel::Warning, text); }
    void error(std::string_view text) { write(LogLevel::Error, text); }

    /// Lines written since the last drain, oldest first (at most `capacity` of them).
    std::vector<std::string> drain();
    /// Lines written since the last drain, without consuming them.
    std::vector<std::string> peek() const;
    std::size_t pending() const { return count_; }
    std::size_t dropped() const { return dropped_; }   ///< Lines lost to a full ring since the last drain.

    void setEcho(bool echo) { echo_ = echo; }          ///< Whether lines also go to stderr.
    bool echo() const { return echo_; }

    /// The log of the current engine, or a process-wide fallback when no engine exists.
    static Log& get();

private:
    std::vector<std::string> ring_;
    std::size_t head_ = 0;     ///< Index of the oldest pending line.
    std::size_t count_ = 0;
    std::size_t dropped_ = 0;
    bool echo_ = true;
};

}  // namespace engine
