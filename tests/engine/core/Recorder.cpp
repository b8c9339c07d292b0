/*
 * Defines the shared journal pointer and the read that drains a journal.
 */
#include "Recorder.h"

namespace enginetest {

Journal* Recorder::journal = nullptr;

std::vector<std::string> Journal::take(const std::string& filter) {
    std::vector<std::string> out;
    for (auto& l : lines) if (filter.empty() || l.find(filter) != std::string::npos) out.push_back(l);
    // Lines the filter left out go too.
    lines.clear();
    return out;
}

}  // namespace enginetest
