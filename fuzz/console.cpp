// The horde-sim console: each line of the input is one command for one console that lives across inputs.
// Commands that run frames or load scenes are skipped: their cost is bounded by limits of their own, not
// by how a line is read. The preference store is one in memory (its folder cannot be made), so nothing
// is written to disk.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "apps/horde-sim/ScriptConsole.h"
#include "services/PreferenceStore.h"

namespace {

sim::ScriptConsole& console() {
    static sim::ScriptConsole* made = [] {
        const std::filesystem::path blocker =
            std::filesystem::temp_directory_path() / ("horde-fuzz-console-" + std::to_string(getpid()));
        std::ofstream(blocker) << "a file where the store's folder would be";
        services::PreferenceStore::reset(blocker / "horde" / "preferences.sqlite3");
        services::PreferenceStore::instance();
        std::filesystem::remove(blocker);
        return new sim::ScriptConsole(false);
    }();
    return *made;
}

bool skipped(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    for (std::string_view word : {"frames", "seconds", "load", "load-additive"}) {
        if (line.substr(0, word.size()) == word && (line.size() == word.size() || line[word.size()] == ' ' ||
                                                    line[word.size()] == '\t'))
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    sim::ScriptConsole& c = console();
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (!skipped(line)) {
            const nlohmann::json answer = c.run(line);
            // Every answer is printable as one JSON line, whatever bytes the line held.
            (void)answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return 0;
}
