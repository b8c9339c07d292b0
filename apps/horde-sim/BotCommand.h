#pragma once
// `horde-sim bot`: plays a level with the autopilot (autopilot/Autopilot.h) and prints how it went as one
// JSON line. This file pair only reads the command line, writes the help and prints the report.
#include "apps/horde-sim/Subcommand.h"

namespace sim {

const Subcommand& botSubcommand();

}  // namespace sim
