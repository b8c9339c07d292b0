// horde: the game in a desktop window. With no options it starts on the first scene of the build list
// and runs until the window closes; the options exist for level designers and for tests that drive the
// real program.
#include <charconv>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

#include "account/OnlineServices.h"
#include "apps/horde/DesktopGame.h"
#include "level/GameContent.h"
#include "engine/data/SceneLoader.h"
#include "engine/core/Text.h"

namespace {

// The limits and defaults in this text are written out by hand. They must be changed together with
// the checks in main and the defaults in DesktopGame::Options.
void printHelp(std::ostream& out) {
    out << "usage: horde [OPTIONS]\n\n"
           "Plays Horde. Arrows or WASD move, Space fires, 1-8 pick a weapon, Q and E (or the mouse wheel)\n"
           "step to the previous or next weapon, Escape pauses, F11 switches full screen. A game pad: left\n"
           "stick moves, south button fires, shoulders step weapons, d-pad double taps change the weapon,\n"
           "Start pauses. The mouse works the on-screen stick and buttons.\n\n"
           "Options:\n"
           "  --scene NAME           Starts in scene NAME (content/scenes/NAME.json) instead of the first.\n"
           "  --frames N             Quits after N frames [N > 0].\n"
           "  --screenshot FILE.png  Writes the last frame as a PNG at exit.\n"
           "  --input-script FILE    Plays the device events of FILE at their frames (see InputScript.h).\n"
           "  --report               Prints a JSON report of the run (character, shot line, pause) at exit.\n"
           "  --frame-time S         Every frame moves the game S seconds on, however long it took\n"
           "                         [0 < S <= 0.1]; with an input script, a run plays alike on any machine.\n"
           "  --size WxH             Window size [screen coordinates; 1280x720 by default].\n"
           "  --fullscreen           Starts on the desktop's full screen.\n"
           "  --replay FILE          Plays back the level run recorded in FILE (horde-sim bot --record, or one\n"
           "                         of the runs the game keeps under $XDG_DATA_HOME/horde/replays) in the\n"
           "                         window; the keyboard, pads and mouse do nothing but close it. Prints\n"
           "                         the run's level, score, wave, kills and frames at the end.\n"
           "  --settings FILE        Reads the deployment settings (service address, id-pass, store pages) from\n"
           "                         FILE instead of content/deployment.json.\n"
           "  --help, -h             Shows this help.\n";
}

// Splits at the first lower-case x: "1280x720" gives 1280 and 720, while "1280X720" has no
// separator and fails. Both sides must lie in 1 to 16384. The outputs may already be overwritten
// when it returns false, so a caller must not go on with them.
bool parseSize(std::string_view text, int& w, int& h) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) return false;
    return engine::parseNumber(text.substr(0, x), w) && engine::parseNumber(text.substr(x + 1), h) && w > 0 && h > 0 &&
           w <= 16384 && h <= 16384;
}

}  // namespace

// Returns 2 for a bad command line or online services that fail to install, 1 for missing content
// or an exception from the game, and otherwise what the game's run returns. Arguments are handled
// strictly from left to right: "--help --bogus" prints the help and returns 0, while "--bogus
// --help" returns 2.
int main(int argc, char** argv) {
    DesktopGame::Options options;
    // Taken before the content root is known to exist; the check after the option loop returns
    // before this path is used with an empty root.
    std::filesystem::path settings = gameContentRoot() / "deployment.json";
    // A repeated option overwrites its earlier value, so "--frames 5 --frames 9" runs 9 frames.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Fetches the argument after the current option and moves the loop index past it, so that
        // it is not read as an option itself. Whatever follows is taken, even if it starts with
        // dashes. On false the message is already printed and the caller only has to return 2.
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) {
                std::cerr << "horde: " << arg << " needs a value (see horde --help)\n";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string_view v;
        if (arg == "--help" || arg == "-h") {
            printHelp(std::cout);
            return 0;
        } else if (arg == "--scene") {
            if (!value(v)) return 2;
            // Only the form of the name is checked here. A well-formed name whose scene cannot be
            // loaded fails later, in the DesktopGame constructor, and ends with status 1.
            if (!engine::SceneLoader::validName(v)) {
                std::cerr << "horde: --scene: \"" << v << "\" is not a scene name\n";
                return 2;
            }
            options.scene = v;
        } else if (arg == "--frames") {
            if (!value(v)) return 2;
            // Zero is refused because in the options it means no frame limit.
            if (!engine::parseNumber(v, options.frames) || options.frames == 0) {
                std::cerr << "horde: --frames: expected a whole number > 0, got \"" << v << "\"\n";
                return 2;
            }
        } else if (arg == "--screenshot") {
            if (!value(v)) return 2;
            options.screenshot = v;
        } else if (arg == "--input-script") {
            if (!value(v)) return 2;
            options.inputScript = v;
        } else if (arg == "--frame-time") {
            if (!value(v)) return 2;
            // Written as a negated comparison so that a NaN is refused too; "<= 0" would let it
            // through. The upper bound itself, 0.1, is accepted.
            if (!engine::parseNumber(v, options.frameTime) || !(options.frameTime > 0.0f) || options.frameTime > 0.1f) {
                std::cerr << "horde: --frame-time: expected seconds in (0, 0.1], got \"" << v << "\"\n";
                return 2;
            }
        } else if (arg == "--report") {
            options.report = true;
        } else if (arg == "--size") {
            if (!value(v)) return 2;
            if (!parseSize(v, options.width, options.height)) {
                std::cerr << "horde: --size: expected WIDTHxHEIGHT, got \"" << v << "\"\n";
                return 2;
            }
        } else if (arg == "--replay") {
            if (!value(v)) return 2;
            // The file is not opened until the game is constructed. With a replay set, the
            // constructor returns before it loads a scene, so a scene option given as well has no
            // effect.
            options.replay = v;
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--settings") {
            if (!value(v)) return 2;
            settings = v;
        } else {
            std::cerr << "horde: unknown option " << arg << " (see horde --help)\n";
            return 2;
        }
    }

    // Comes after the option loop so that the help and option errors work without any game content
    // installed.
    if (gameContentRoot().empty()) {
        std::cerr << "horde: " << gameContentMissing() << "\n";
        return 1;
    }
    // The account screen and the game service reach horde-server from the deployment's settings.
    if (std::string error; !account::installOnlineServices(settings, error)) {
        // Reached before the game is constructed, so a failure here never opens a window.
        std::cerr << "horde: " << error << "\n";
        return 2;
    }
    // Covers both start-up and play. The game is local to the block, so its window, engine and
    // sound are already taken down when the handler prints the reason.
    try {
        DesktopGame game(options);
        return game.run();
    } catch (const std::exception& e) {
        std::cerr << "horde: " << e.what() << "\n";
        return 1;
    }
}
