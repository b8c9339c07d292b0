#pragma once
// A web-page opener that opens nothing and remembers what it was asked to open.
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/UrlOpener.h"

namespace testsupport {

class UrlRecorder : public engine::UrlOpener {
public:
    std::vector<std::string> opened;
    bool open(std::string_view url, std::string*) override {
        opened.emplace_back(url);
        return true;
    }
};

}  // namespace testsupport
