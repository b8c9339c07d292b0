/*
 * Writes each event as a single line of text to standard error. formatEvent joins level, event and
 * the key=value pairs in the caller's order, sending the event and each value through appendValue
 * for quoting; logEvent puts a UTC time in front and a newline behind. Level and keys are copied
 * as they stand, so callers must pass plain words there.
 */
#include "server/ServerLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace server {

namespace {

void appendValue(std::string& out, std::string_view v) {
    // An empty value is not plain and comes out as a pair of quotes, so no key ends in a bare "=".
    // Bytes from 0x80 up do not force quotes, which leaves UTF-8 text readable.
    bool plain = !v.empty();
    for (unsigned char c : v)
        if (c <= ' ' || c == '"' || c == '=' || c == '\\' || c == 0x7f) plain = false;
    if (plain) {
        out += v;
        return;
    }
    out += '"';
    for (unsigned char c : v) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < ' ' || c == 0x7f) {
            // A newline in a value becomes the four characters \x0a, so one event cannot spread
            // over two lines.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

}  // namespace

std::string formatEvent(std::string_view level, std::string_view event,
                        std::initializer_list<std::pair<std::string_view, std::string>> fields) {
    std::string line = "level=";
    line += level;
    line += " event=";
    appendValue(line, event);
    for (const auto& [key, value] : fields) {
        line += ' ';
        line += key;
        line += '=';
        appendValue(line, value);
    }
    return line;
}

void logEvent(std::string_view level, std::string_view event,
              std::initializer_list<std::pair<std::string_view, std::string>> fields) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    const std::string line = "time=" + std::string(stamp) + " " + formatEvent(level, event, fields) + "\n";
    // One lock for the whole process, taken only once the line is finished.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace server
