#pragma once
// `horde-sim render`: runs a scene for a while without a window, then draws one frame through the GL
// backend into an offscreen framebuffer and writes it as a PNG. The scene is driven by a console script,
// by the autopilot of `horde-sim bot`, or only by time.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/horde-sim/Subcommand.h"

namespace sim {

const Subcommand& renderSubcommand();

struct RenderOptions {
    std::string scene;                   ///< Scene loaded first (content/scenes/NAME.json). Required.
    std::string script;                  ///< Console script run after the load; empty: none.
    double at = 0.0;                     ///< Frame time run since the load when the picture is taken [s, >= 0].
    std::string out;                     ///< PNG file written. Required.
    int width = 1280;                    ///< [pixels, 1..8192]
    int height = 720;                    ///< [pixels, 1..8192]
    bool bot = false;                    ///< The autopilot plays until `at`; the scene must be Level<N>.
    std::optional<std::uint32_t> seed;   ///< Seed of the engine's random generator; the bot's default 1 without.

    /// Reads the subcommand's arguments; false with a message for the user.
    static bool parse(const std::vector<std::string>& args, RenderOptions& out, std::string& error);
};

/// Runs it: prints the script's answers and then one JSON line about the picture on standard output.
/// Answers 0, 1 when a script command failed (the picture is still written), or 2 when the scene, the
/// GL context or the file could not be had (the reason on standard error).
int runRender(const RenderOptions& options, const SimOptions& sim);

}  // namespace sim
