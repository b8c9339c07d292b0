#pragma once
// The door through which game code opens web addresses. By default it is the desktop's opener
// (`openUrl`: xdg-open, one argument, http and https only); a test puts a recorder in its place so that
// nothing is launched. Main thread only.
#include <string>
#include <string_view>

namespace engine {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    /// Opens `url`; false with the reason in `error` when it is refused or cannot be opened.
    virtual bool open(std::string_view url, std::string* error) = 0;

    /// The opener given to `set`, else the desktop's.
    static UrlOpener& current();
    /// Makes `opener` (borrowed; it must outlive its use) the process-wide one; null puts the desktop's back.
    static void set(UrlOpener* opener);
};

}  // namespace engine
