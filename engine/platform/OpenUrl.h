#pragma once
// Opening a web address in the desktop's browser. The address goes to the opener as one argument of
// its own (fork and exec, never a shell), so nothing in it is ever run as a command; only http and
// https addresses are opened, so an address cannot pass itself off as an option of the opener.
#include <string>
#include <string_view>

namespace engine {

/// Hands `url` to xdg-open without waiting for the browser; false with the reason in `error` when the
/// address is refused or the opener cannot be started.
bool openUrl(std::string_view url, std::string* error = nullptr);

/// The same with another opener program (looked up on PATH like xdg-open); tests use a recorder.
bool openUrlWith(const std::string& opener, std::string_view url, std::string* error = nullptr);

/// An address the opener may be given: http:// or https:// followed by a host, no control characters
/// or spaces [at most 4096 bytes].
bool isOpenableUrl(std::string_view url);

}  // namespace engine
