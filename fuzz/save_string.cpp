// The unlock save string reader: any text is read or refused, and a read gives only flagged indexes in
// range of the text.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "frontend/GameController.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<int> hairs, costumes, levels;
    if (!GameController::readSaveString(text, hairs, costumes, levels)) return 0;
    for (const std::vector<int>* list : {&hairs, &costumes, &levels}) {
        for (int i : *list) {
            if (i < 0 || static_cast<std::size_t>(i) >= size) std::abort();
        }
    }
    return 0;
}
