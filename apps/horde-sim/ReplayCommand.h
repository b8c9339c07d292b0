#pragma once
// `horde-sim replay FILE`: re-simulates a recorded level run headless and prints its outcome as one JSON
// line; with --render-at S --out F.png it also draws the frame at S game seconds of the run.
#include "apps/horde-sim/Subcommand.h"

namespace sim {

const Subcommand& replaySubcommand();

}  // namespace sim
