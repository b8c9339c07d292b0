#pragma once
// `horde-sim script FILE`: feeds a script to a ScriptConsole line by line and prints every answer.
#include <iosfwd>

#include "apps/horde-sim/Subcommand.h"

namespace sim {

const Subcommand& scriptSubcommand();

/// Runs every line of `in` through a fresh console, printing one JSON line per answer on `out`.
/// Answers 0 when every command succeeded, 1 when any failed.
int runScript(std::istream& in, std::ostream& out, const SimOptions& options);

}  // namespace sim
