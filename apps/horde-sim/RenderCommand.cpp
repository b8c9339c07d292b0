/*
 * Draws one moment of a scene into a PNG file without a display. RenderOptions::parse checks the
 * arguments, and runRender then makes the offscreen context, gets an engine from either a console
 * of its own or the autopilot, runs the script and steps frames up to the moment asked for. The
 * OpenGL backend is attached just for the one drawn frame and removed while the context is
 * current. Script answers and the closing report go to standard output, failures of the command
 * itself to standard error.
 */
#include "apps/horde-sim/RenderCommand.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>

#include <nlohmann/json.hpp>

#include "apps/horde-sim/ScriptConsole.h"
#include "autopilot/Autopilot.h"
#include "engine/anim/AnimTypes.h"
#include "engine/core/Engine.h"
#include "engine/data/AssetRegistry.h"
#include "engine/render/GlRenderBackend.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiRenderer.h"
#include "engine/core/Text.h"

namespace sim {

namespace {

using engine::parseNumber;

/// "Level" followed by a number from 1: the level the bot plays; 0 for any other name.
int levelNumber(const std::string& scene) {
    const std::string prefix = "Level";
    // rfind from position 0 tests the start of the name alone, so "MyLevel3" gives 0. "Level12"
    // gives 12, while a bare "Level" and "Level0" give 0.
    if (scene.rfind(prefix, 0) != 0 || scene.size() == prefix.size()) return 0;
    long long n = 0;
    if (!parseNumber(scene.substr(prefix.size()), n) || n < 1 || n > 9999) return 0;
    return static_cast<int>(n);
}

std::string renderHelp() {
    return "  horde-sim render --scene NAME --out FILE.png [--at SECONDS] [--size WxH] [--script FILE]\n"
           "                  [--bot] [--seed K]\n"
           "      Loads scene NAME, runs the console commands of FILE (each answer printed as by `script`),\n"
           "      then frames (1/60 s each unless the script sets frame-time) until SECONDS of frame time\n"
           "      (0) have run since the load, and draws that moment through the OpenGL backend offscreen\n"
           "      (SDL_VIDEODRIVER, else \"offscreen\": no display needed) at W x H pixels (1280x720) into\n"
           "      FILE.png. With --bot the autopilot of `horde-sim bot` plays scene Level<N> until then,\n"
           "      seeded with K (1). --seed also seeds a scripted run. Prints one JSON line: out, width,\n"
           "      height, time (game seconds), frames, meshes, triangles, particles, lines, uiTriangles,\n"
           "      renderer. Exit status 1 when a script command failed (the picture is still written), 2\n"
           "      when nothing could be drawn.\n";
}

int renderMain(const std::vector<std::string>& args, const SimOptions& sim) {
    RenderOptions options;
    std::string error;
    // After a failure the options may be partly filled, so they are dropped here and not passed
    // on.
    if (!RenderOptions::parse(args, options, error)) {
        std::cerr << "horde-sim render: " << error << " (see horde-sim --help)\n";
        return 2;
    }
    return runRender(options, sim);
}

/// Prints a console answer as the `script` subcommand does; false when it was an error.
bool print(const nlohmann::json& answer) {
    // A null answer means there is nothing to show, and it counts as success.
    if (answer.is_null()) return true;
    // Invalid UTF-8 is replaced in the output; by default dump would throw on it and end the run.
    std::cout << answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    std::cout.flush();
    return !answer.contains("error");
}

}  // namespace

const Subcommand& renderSubcommand() {
    static const Subcommand command{
        "render", "--scene NAME --out FILE.png [...]",
        "Runs a scene (scripted, by the autopilot or idle) and draws one frame into a PNG file.", &renderMain,
        &renderHelp};
    return command;
}

bool RenderOptions::parse(const std::vector<std::string>& args, RenderOptions& o, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& key = args[i];
        if (key == "--bot") {
            o.bot = true;
            continue;
        }
        // Names are checked before the value is looked for, so an unknown last argument is
        // reported as unknown and not as lacking a value.
        if (key != "--scene" && key != "--script" && key != "--at" && key != "--out" && key != "--size" && key != "--seed") {
            error = "unknown argument " + key;
            return false;
        }
        if (i + 1 >= args.size()) {
            error = key + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        if (key == "--scene") {
            o.scene = value;
        } else if (key == "--script") {
            o.script = value;
        } else if (key == "--out") {
            o.out = value;
        } else if (key == "--at") {
            if (!parseNumber(value, o.at) || o.at < 0.0 || o.at > 1e6) {
                error = "bad value for --at: " + value + " (seconds, 0 .. 1000000)";
                return false;
            }
        } else if (key == "--size") {
            // "1280x720" splits at index 4 into 1280 and 720. Without an x the condition below
            // stops at its first test and takes no substring.
            const std::size_t x = value.find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !parseNumber(value.substr(0, x), w) || !parseNumber(value.substr(x + 1), h) ||
                w < 1 || h < 1 || w > 8192 || h > 8192) {
                error = "bad value for --size: " + value + " (WxH, each 1 .. 8192)";
                return false;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else {
            // Read into a wider signed type, so that a negative seed or one above 4294967295 is
            // noticed before the cast could wrap it.
            long long seed = 0;
            if (!parseNumber(value, seed) || seed < 0 || seed > std::numeric_limits<std::uint32_t>::max()) {
                error = "bad value for --seed: " + value + " (0 .. 4294967295)";
                return false;
            }
            o.seed = static_cast<std::uint32_t>(seed);
        }
    }
    // Required options are checked after the loop, since they may come in any order. An empty
    // value counts as missing.
    if (o.scene.empty()) {
        error = "--scene NAME is required";
        return false;
    }
    if (o.out.empty()) {
        error = "--out FILE.png is required";
        return false;
    }
    // The bot is given a level number, not a scene name, so a name without a usable number is
    // refused before anything is loaded.
    if (o.bot && levelNumber(o.scene) == 0) {
        error = "--bot plays a level: --scene must be Level followed by its number, not " + o.scene;
        return false;
    }
    return true;
}

int runRender(const RenderOptions& options, const SimOptions& sim) {
    std::ifstream script;
    // Opened before the context and the engine are made, so a wrong path fails early.
    if (!options.script.empty()) {
        script.open(options.script);
        if (!script) {
            std::cerr << "horde-sim render: cannot open script " << options.script << "\n";
            return 2;
        }
    }
    std::string error;
    // Made first so that it goes last: the backend's GL objects need it until the engine is gone.
    std::unique_ptr<engine::OffscreenContext> context = engine::OffscreenContext::create(options.width, options.height, error);
    if (!context) {
        std::cerr << "horde-sim render: " << error << "\n";
        return 2;
    }

    // The bot is declared before the console because the console may refer to the bot's engine;
    // locals are destroyed in reverse order, so the console goes first.
    std::unique_ptr<autopilot::Autopilot> bot;
    std::unique_ptr<ScriptConsole> own;
    ScriptConsole* console = nullptr;
    if (options.bot) {
        autopilot::Autopilot::Options b;
        b.level = levelNumber(options.scene);
        // --at may be 0, its default; the bot is then given 0.001 s, so its play time stays above
        // zero.
        b.seconds = std::max(options.at, 1e-3);
        b.seed = options.seed.value_or(1);
        b.echoLog = sim.verbose;
        bot = std::make_unique<autopilot::Autopilot>(b);   // loads the level; throws naming what is missing
        own = std::make_unique<ScriptConsole>(bot->engine());
        console = own.get();
    } else {
        own = std::make_unique<ScriptConsole>(sim.verbose);  // the console readies the game's content
        console = own.get();
        // The seed is set before the load, so that it is in force when the scene starts. Without
        // --seed no seed command is run, whereas the bot falls back to 1.
        if (options.seed && !print(console->run("seed " + std::to_string(*options.seed)))) return 2;
        // The answer to a successful load is not printed; just its error is shown.
        const nlohmann::json loaded = console->run("load " + options.scene);
        if (loaded.contains("error")) {
            std::cerr << "horde-sim render: " << loaded["error"].get<std::string>() << "\n";
            return 2;
        }
    }
    engine::Engine& eng = console->engine();

    bool scriptOk = true;
    // run stands on the left of &&, so every line is carried out even after one has failed, and
    // scriptOk stays false from the first failure on. Without a script the loop does not start.
    for (std::string line; script.is_open() && std::getline(script, line);) scriptOk = print(console->run(line)) && scriptOk;

    // Frames until the moment asked for; the bot chooses its controls for each one.
    const double frameTime = console->frameTime();
    if (bot) bot->setFrameTime(console->frameTime());
    // The half frame absorbs rounding. For 1 s at 1/60 s, 59 frames give 0.983 + 0.008, still
    // below 1, so a 60th runs; then 1.008 ends the loop. With --at 0 no frame runs.
    while (eng.time().unscaledTime() + frameTime * 0.5 < options.at) {
        // A bot that finishes early leaves plain engine frames to carry the scene on to the moment
        // asked for.
        if (bot && !bot->finished()) bot->step();
        else eng.frame(static_cast<float>(frameTime));
    }

    // The backend makes its GL objects in whichever context is current, so this must come before
    // its creation.
    context->makeCurrent();
    auto made = engine::GlRenderBackend::create(error);
    if (!made) {
        std::cerr << "horde-sim render: " << error << "\n";
        return 2;
    }
    // The reference is taken before the pointer moves into the render system; the object itself
    // stays where it is and can be used until the backend is removed.
    engine::GlRenderBackend& backend = *made;
    engine::UiRenderer ui;
    backend.setOverlay(&ui);
    backend.setViewportSize(options.width, options.height);
    engine::RenderSystem& rs = eng.system<engine::RenderSystem>();
    rs.setBackend(std::move(made));
    eng.render();
    // Pixels and statistics are both fetched before the backend is removed, as its reference is
    // dead afterwards.
    const engine::RgbaImage picture = context->readPixels();
    const engine::GlRenderBackend::FrameStats stats = backend.lastFrame();
    rs.setBackend(nullptr);   // its GL objects go now, while the context is current

    if (!picture.writePng(options.out, error)) {
        std::cerr << "horde-sim render: " << error << "\n";
        return 2;
    }
    nlohmann::json report = nlohmann::json::object();
    report["cmd"] = "render";
    report["out"] = options.out;
    report["width"] = options.width;
    report["height"] = options.height;
    // Rounded to milliseconds: 1.23456 is reported as 1.235.
    report["time"] = std::round(eng.time().time() * 1000.0) / 1000.0;
    report["frames"] = eng.time().frameCount();
    report["meshes"] = stats.meshDraws;
    report["triangles"] = stats.triangles;
    report["particles"] = stats.particles;
    report["lines"] = stats.lineSegments;
    report["uiTriangles"] = stats.overlayTriangles;
    report["renderer"] = context->description();
    std::cout << report.dump() << std::endl;
    // The picture and the report are complete by now, so a failed script command shows in the exit
    // status alone.
    return scriptOk ? 0 : 1;
}

}  // namespace sim
