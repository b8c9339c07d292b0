#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace server {

// Structured log lines, one per event: `time=... level=... event=... key=value ...`, values quoted when they
// hold spaces, quotes or control characters. Callers pass only what may be read by an operator: never a
// password, a database password or a data text. Written to standard error; thread-safe.
void logEvent(std::string_view level, std::string_view event,
              std::initializer_list<std::pair<std::string_view, std::string>> fields = {});
/// The line logEvent writes, without the time, for tests.
std::string formatEvent(std::string_view level, std::string_view event,
                        std::initializer_list<std::pair<std::string_view, std::string>> fields);

}  // namespace server
