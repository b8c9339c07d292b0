#include "engine/input/Device.h"

#include <fstream>

namespace engine {

Device& Device::get() { return Engine::current().system<Device>(); }

bool Device::DoesNotHaveTouch() { return get().televisionTest(); }

bool Device::televisionTest() {
    if (!television_) television_ = modelName().find("ATF") != std::string::npos || uiMode_ == UiMode::Television;
    return *television_;
}

const std::string& Device::modelName() {
    if (!modelName_) {
        std::string line;
        std::ifstream in(productNameFile_);
        if (in) std::getline(in, line);
        const auto first = line.find_first_not_of(" \t\r\n");
        const auto last = line.find_last_not_of(" \t\r\n");
        // Containers and some boards have no product name; the television test only needs a stable text.
        modelName_ = first == std::string::npos ? std::string("PC") : line.substr(first, last - first + 1);
    }
    return *modelName_;
}

}  // namespace engine
