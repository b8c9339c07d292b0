#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// The engine's log. Every line goes to stderr (unless echo is off) and into an in-memory ring that tests
// and horde-sim read back with `drain`. Every slot of the ring holds room for a line of `kLineReserve`
// characters from the start and keeps its storage between laps, so logging such a line never touches the
// heap; `writeJoin` assembles a line from pieces straight in its slot, so the caller builds no string.
class Log {
public:
    explicit Log(std::size_t capacity = 4096);

    /// Characters each slot of the ring holds before it needs the heap.
    static constexpr std::size_t kLineReserve = 64;

    void write(LogLevel level, std::string_view text);
    /// Writes the line made of `pieces` one after the other, as `write` of their concatenation would.
    void writeJoin(LogLevel level, std::initializer_list<std::string_view> pieces);
    void info(std::string_view text) { write(LogLevel::Info, text); }
    void infoJoin(std::initializer_list<std::string_view> pieces) { writeJoin(LogLevel::Info, pieces); }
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
    /// The slot the next line goes into, emptied; makes room by dropping the oldest line when full.
    std::string& nextSlot();
    void echoLine(LogLevel level, std::string_view text) const;

    std::vector<std::string> ring_;
    std::size_t head_ = 0;     ///< Index of the oldest pending line.
    std::size_t count_ = 0;
    std::size_t dropped_ = 0;
    bool echo_ = true;
};

}  // namespace engine
