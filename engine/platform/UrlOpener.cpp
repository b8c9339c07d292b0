/*
 * Hands game code the installed opener or, while none is set, a function-local desktop one that
 * passes address and error pointer straight to `openUrl`.
 */
#include "engine/platform/UrlOpener.h"

#include "engine/platform/OpenUrl.h"

namespace engine {

namespace {

class DesktopUrlOpener : public UrlOpener {
public:
    bool open(std::string_view url, std::string* error) override { return openUrl(url, error); }
};

UrlOpener* installed = nullptr;

}  // namespace

UrlOpener& UrlOpener::current() {
    static DesktopUrlOpener desktop;
    return installed ? *installed : desktop;
}

void UrlOpener::set(UrlOpener* opener) { installed = opener; }

}  // namespace engine
