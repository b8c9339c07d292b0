#pragma once
// One way of running horde-sim (`horde-sim script FILE`, ...). Each subcommand lives in its own file pair
// and hands main.cpp one of these; main.cpp only parses the options every subcommand shares and dispatches.
#include <string>
#include <string_view>
#include <vector>

namespace sim {

/// Options taken before or after the subcommand's name, for every subcommand.
struct SimOptions {
    bool verbose = false;   ///< Echo engine log lines to stderr as they are written.
};

struct Subcommand {
    std::string_view name;      ///< The word after `horde-sim`.
    std::string_view usage;     ///< Its arguments, as shown in the help ("FILE").
    std::string_view summary;   ///< One line for the list of subcommands.
    /// Runs it with the arguments after its name; answers the process exit status.
    int (*run)(const std::vector<std::string>& args, const SimOptions& options);
    /// Its full help text (the part after the list of subcommands); null when the summary says it all.
    std::string (*help)();
};

}  // namespace sim
