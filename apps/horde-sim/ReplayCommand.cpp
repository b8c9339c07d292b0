/*
 * Re-simulates a recorded run from a file and prints its outcome, drawing one frame on the way if
 * asked. replayMain reads the arguments and the file, opens a Simulation on the bytes and steps it
 * to its end; renderFrame runs at most once, between two steps, and outcomeJson turns the final
 * state into the report. For a picture the GL context is made before the simulation and has to
 * outlive it. Trouble with arguments, files or drawing goes to standard error with status 2, while
 * a replay that cannot be opened is answered as JSON with status 1.
 */
#include "apps/horde-sim/ReplayCommand.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Text.h"
#include "engine/render/GlRenderBackend.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiRenderer.h"
#include "replay/Simulation.h"

namespace sim {

namespace {

std::string replayHelp() {
    return "  horde-sim replay FILE [--render-at S --out F.png] [--size WxH]\n"
           "      Re-simulates the level run recorded in FILE (horde-sim bot --record, or a replay the game\n"
           "      keeps under $XDG_DATA_HOME/horde/replays) with the installed content and prints one JSON\n"
           "      line: level, score, wave, kills, time (game seconds from the level's start), frames,\n"
           "      sceneHash (the whole scene's state after the last frame, in hex) and postedScores (what\n"
           "      the level posted to the leaderboard). A malformed replay, one of other content or one\n"
           "      whose level does not load ends with status 1 and {\"error\": ...}. With --render-at S the\n"
           "      frame reached at S game seconds of the run (the last one when the run is shorter) is\n"
           "      drawn into F.png (1280x720 unless --size) before the run goes on to its end.\n";
}

nlohmann::json outcomeJson(const replay::RunOutcome& o, const std::vector<std::int64_t>& posted) {
    // Sixteen hex digits and the terminator: a hash of 255 becomes 00000000000000ff. It is sent as
    // text because many JSON readers keep numbers as doubles, which are exact only up to 53 bits.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(o.sceneHash));
    nlohmann::json j = nlohmann::json::object();
    j["level"] = o.level;
    j["score"] = o.score;
    j["wave"] = o.wave;
    j["kills"] = o.kills;
    // Rounded to milliseconds: 12.34567 becomes 12345.67, then 12346, then 12.346.
    j["time"] = std::round(o.gameTime * 1000.0) / 1000.0;
    j["frames"] = o.frames;
    j["sceneHash"] = hash;
    j["postedScores"] = posted;
    return j;
}

// Puts a GL backend into the engine for a single frame and takes it out again, so the steps before
// and after run without one. On false, error holds the reason from creating the backend or writing
// the PNG.
bool renderFrame(engine::Engine& eng, engine::OffscreenContext& context, int width, int height,
                 const std::string& out, std::string& error) {
    // GL calls act on the thread's current context, so this comes before the backend is created.
    context.makeCurrent();
    auto made = engine::GlRenderBackend::create(error);
    if (!made) return false;
    engine::UiRenderer ui;
    // The backend is handed the address of a local, so it must be gone before this function
    // returns; setBackend(nullptr) below sees to that.
    made->setOverlay(&ui);
    made->setViewportSize(width, height);
    engine::RenderSystem& rs = eng.system<engine::RenderSystem>();
    rs.setBackend(std::move(made));
    eng.render();
    const engine::RgbaImage picture = context.readPixels();
    rs.setBackend(nullptr);   // its GL objects go now, while the context is current
    return picture.writePng(out, error);
}

int replayMain(const std::vector<std::string>& args, const SimOptions& sim) {
    std::string file, out;
    // Optional because 0 is a valid time: it asks for the state before the first step.
    std::optional<double> renderAt;
    int width = 1280, height = 720;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        double number = 0.0;
        // A missing, malformed or negative number fails this test, matches no other branch because
        // of the leading dash, and ends as an unknown or incomplete argument.
        if (a == "--render-at" && hasValue && engine::parseNumber(args[i + 1], number) && number >= 0.0) {
            renderAt = number;
            ++i;
        } else if (a == "--out" && hasValue) {
            out = args[++i];
        } else if (a == "--size" && hasValue) {
            const std::string& v = args[++i];
            const std::size_t x = v.find('x');
            std::int64_t w = 0, h = 0;
            // For 1280x720 the x is at 4, which leaves 1280 and 720. The npos test has to come
            // first: npos + 1 wraps to 0, so a plain 720 would otherwise be read as 720x720.
            if (x == std::string::npos || !engine::parseNumber(v.substr(0, x), w) || !engine::parseNumber(v.substr(x + 1), h) ||
                w < 1 || h < 1 || w > 8192 || h > 8192) {
                std::cerr << "horde-sim replay: bad --size " << v << " (WxH, 1..8192)\n";
                return 2;
            }
            width = static_cast<int>(w);
            height = static_cast<int>(h);
        } else if (!a.empty() && a[0] != '-' && file.empty()) {
            // Only the first bare word is FILE; a second one is refused below.
            file = a;
        } else {
            std::cerr << "horde-sim replay: unknown or incomplete argument " << a << " (see horde-sim --help)\n";
            return 2;
        }
    }
    if (file.empty()) {
        std::cerr << "horde-sim replay: FILE is required (see horde-sim --help)\n";
        return 2;
    }
    // True when exactly one of the two was given; an empty --out counts as not given.
    if (renderAt.has_value() != !out.empty()) {
        std::cerr << "horde-sim replay: --render-at and --out go together\n";
        return 2;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "horde-sim replay: cannot open " << file << "\n";
        return 2;
    }
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration. Stream buffer iterators skip no whitespace, so the bytes arrive unchanged.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    // Made first so that it goes last: the backend's GL objects need it until the engine is gone.
    std::unique_ptr<engine::OffscreenContext> context;
    if (renderAt) {
        context = engine::OffscreenContext::create(width, height, error);
        if (!context) {
            std::cerr << "horde-sim replay: " << error << "\n";
            return 2;
        }
    }
    replay::SimulateOptions options;
    options.echoLog = sim.verbose;
    options.maxBytes = std::max<std::size_t>(options.maxBytes, bytes.size());   // a local file is the player's own
    std::unique_ptr<replay::Simulation> run = replay::Simulation::open(bytes, options, error);
    if (!run) {
        std::cout << nlohmann::json{{"cmd", "replay"}, {"error", error}}.dump() << std::endl;
        return 1;
    }
    // The engine's time need not be 0 where the recording starts, so run seconds are differences
    // from here: with a start of 12, --render-at 5 waits for engine time 17.
    const double start = run->header().time.time;
    bool drawn = false;
    nlohmann::json rendered;
    for (;;) {
        // Tested before the step, so the opening state can be drawn too, and a run that is done
        // before S is drawn where it stopped. The small tolerance is for summed frame times that
        // land just below S.
        if (renderAt && !drawn && (run->engine().time().time() - start >= *renderAt - 1e-9 || run->done())) {
            if (!renderFrame(run->engine(), *context, width, height, out, error)) {
                std::cerr << "horde-sim replay: " << error << "\n";
                return 2;
            }
            drawn = true;
            // Reports the time of the frame drawn, not the one asked for: with frames of 1/60 s, S
            // = 1.01 is met at frame 61, and "at" is 1.017.
            rendered = {{"out", out}, {"at", std::round((run->engine().time().time() - start) * 1000.0) / 1000.0},
                        {"frame", run->framesRun()}};
        }
        if (!run->step()) break;
    }
    nlohmann::json report = outcomeJson(run->outcome(), run->postedScores());
    report["cmd"] = "replay";
    if (drawn) report["rendered"] = rendered;
    std::cout << report.dump() << std::endl;
    return 0;
}

}  // namespace

const Subcommand& replaySubcommand() {
    static const Subcommand command{"replay", "FILE [--render-at S --out F.png]",
                                    "Re-simulates a recorded level run and prints its outcome as one JSON line.",
                                    &replayMain, &replayHelp};
    return command;
}

}  // namespace sim
