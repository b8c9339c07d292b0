/*
 * Turns a command line into the options of one autopilot run, steps that autopilot until it says
 * it is finished, and prints the result as one JSON line on standard output. botSubcommand hands
 * out a static record with pointers to botMain and botHelp, and the dispatcher reaches both
 * through it. The order inside botMain matters: the arguments are read first, checks between
 * options wait until the loop is over, and only then is the bot built from the finished options.
 * Errors and progress go to standard error, so standard output carries nothing but the report.
 */
#include "apps/horde-sim/BotCommand.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "autopilot/Autopilot.h"
#include "engine/core/Engine.h"
#include "replay/Recorder.h"
#include "engine/core/Text.h"

namespace sim {

namespace {

using autopilot::Autopilot;
using engine::parseNumber;

// Starts without a heading because printHelp in main.cpp writes the subcommand's name and a colon
// above it. The two thirds for T are worked out in botMain, so a change there has to be repeated
// here.
std::string botHelp() {
    return "  horde-sim bot [--level N] [--seconds S] [--seed K] [--after-death restart|menu|stop]\n"
           "               [--give-up T] [--stored-kills N] [--stored-credits C] [--record FILE]\n"
           "  horde-sim bot --from-menu [--runs R] [--seconds S] [--seed K] [...]\n"
           "      Plays scene \"Level\"+N (1) for S game seconds (300) at 1/60 s a frame, with the engine's\n"
           "      random generator and the autopilot's own choices seeded with K (1). The autopilot plays\n"
           "      through the player's controls only: the movement axes, Space to fire, double taps of the\n"
           "      arrows to switch weapons, Escape to pause (once), Enter and pointer presses on the screens'\n"
           "      buttons. From T game seconds (two thirds of S) it stops evading. After a death it waits for\n"
           "      the game-over screen, reads it, then restarts (the default), returns to the menu or stops;\n"
           "      a death after T, or with the time over, ends the run on that screen. --stored-kills starts\n"
           "      the run's store with that lifetime kill count. Prints one JSON line: level, seed,\n"
           "      gameSeconds, frames, wave, kills, score, bestCombo, damage (the character's damage level\n"
           "      at the end: 0 unhurt, 1.0 dead), dead, realTimeFactor (game\n"
           "      seconds per wall-clock second), afterDeath, giveUp, lives, deaths, ended (time, gameOver or\n"
           "      menu), credits (the wallet), pickups and pickupsByType (collected: gone idle under the\n"
           "      character before their time ran out), weaponsUsed (in the order of first shot), upgrades\n"
           "      (the HUD's messages in the order shown), paused and pause (the pause screen's texts),\n"
           "      gameOver and gameOverScreen (its title, score, bestCombo and button texts),\n"
           "      zombiesKilledBefore and zombiesKilledStored (the stored \"ZombiesKilled\" before and after).\n"
           "      The same N and K give the same run. The run keeps a preference store of its own in a\n"
           "      temporary folder, removed at the end; --stored-credits starts it with that balance.\n"
           "      --from-menu starts in the menu instead and plays R runs (1) from there: it goes through\n"
           "      the panels with the pad's d-pad and first button as a player would, buys what the\n"
           "      balance affords (in rounds while it buys anything: the lowest locked arena the game has,\n"
           "      the lowest locked costume, the lowest locked hair style, each when affordable), chooses\n"
           "      the highest unlocked arena and the costume and hair style bought last, presses Start, plays\n"
           "      the arena for at most S game seconds as above, and goes back to the menu by the\n"
           "      game-over screen's menu button (or the pause screen's, when the time is over first).\n"
           "      A death before T restarts the arena within the run (with --after-death menu it ends the\n"
           "      run instead; stop ends everything on the screen). --level is refused with it; the\n"
           "      give-up time counts from each arena's start; the pause comes in the first run only.\n"
           "      The JSON line adds fromMenu, runs (per run: run, level,\n"
           "      costume, hair, wave, kills, score, deaths, ended, gameSeconds, credits: the balance\n"
           "      after it) and purchases (kind level, costume or hair; index from 0; price; credits: the\n"
           "      balance after it; beforeRun); level is then the last run's, gameSeconds the whole time\n"
           "      and ended \"menu\".\n"
           "      --record FILE writes the replay of the last life's level run to FILE (see horde-sim\n"
           "      replay); the JSON line adds record and recordBytes. Not with --from-menu.\n";
}

// Answers 0 once the JSON line is out, and 2 for a refused argument or a recording that could not
// be written. In the second case the run has been played, but no JSON line is printed.
int botMain(const std::vector<std::string>& args, const SimOptions& sim) {
    Autopilot::Options options;
    // Kept apart from the value because a give-up time of 0 is legal and cannot stand for "not
    // given". The default is worked out after the loop, since --seconds may follow: 300 seconds
    // give 300 * 2 / 3 = 200.
    bool giveUpGiven = false;
    bool levelGiven = false, runsGiven = false;
    std::string record;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& key = args[i];
        // As the last word --record fails this test and falls to the check below, which reports
        // the missing value. An empty FILE counts as no recording, because record.empty() is what
        // the later steps ask.
        if (key == "--record" && i + 1 < args.size()) {
            record = args[++i];
            continue;
        }
        // Takes no value, so it has to be handled before the check below, which would refuse it as
        // the last word.
        if (key == "--from-menu") {
            options.fromMenu = true;
            continue;
        }
        // Whatever gets here is expected to bring a value, and its name has not been looked at
        // yet, so an unknown word at the end gets this message too.
        if (i + 1 >= args.size()) {
            std::cerr << "horde-sim bot: " << key << " needs a value (see horde-sim --help)\n";
            return 2;
        }
        const std::string& value = args[++i];
        std::int64_t whole = 0;
        double number = 0.0;
        // Each branch tests name, syntax and range together, and a known name with a bad value
        // drops through to the list of names further down. For example --level 0 parses but fails
        // whole >= 1, matches no other branch, and ends as "bad value" with status 2. A new option
        // needs its name in that list as well, or its bad values are reported as an unknown
        // argument.
        if (key == "--level" && parseNumber(value, whole) && whole >= 1 && whole <= 9999) {
            options.level = static_cast<int>(whole);
            levelGiven = true;
        } else if (key == "--seed" && parseNumber(value, whole) && whole >= 0 &&
                   whole <= std::numeric_limits<std::uint32_t>::max()) {
            // The range is checked on the 64-bit number before the cast, so 4294967296 is refused
            // instead of wrapping to seed 0.
            options.seed = static_cast<std::uint32_t>(whole);
        } else if (key == "--seconds" && parseNumber(value, number) && number > 0.0 && number <= 1e7) {
            options.seconds = number;
        } else if (key == "--give-up" && parseNumber(value, number) && number >= 0.0 && number <= 1e7) {
            options.giveUp = number;
            giveUpGiven = true;
        } else if (key == "--stored-kills" && parseNumber(value, whole) && whole >= 0 &&
                   whole <= std::numeric_limits<std::int32_t>::max()) {
            options.storedKills = static_cast<int>(whole);
        } else if (key == "--stored-credits" && parseNumber(value, whole) && whole >= 0 &&
                   whole <= std::numeric_limits<std::int32_t>::max()) {
            options.storedCredits = static_cast<int>(whole);
        } else if (key == "--runs" && parseNumber(value, whole) && whole >= 1 && whole <= 10000) {
            options.runs = static_cast<int>(whole);
            runsGiven = true;
        } else if (key == "--after-death" && (value == "restart" || value == "menu" || value == "stop")) {
            // The condition has already limited the value to three words, so the last arm can only
            // mean stop.
            options.afterDeath = value == "restart" ? Autopilot::AfterDeath::Restart
                                 : value == "menu"  ? Autopilot::AfterDeath::Menu
                                                    : Autopilot::AfterDeath::Stop;
        } else if (key == "--level" || key == "--seed" || key == "--seconds" || key == "--give-up" ||
                   key == "--stored-kills" || key == "--after-death" || key == "--stored-credits" ||
                   key == "--runs") {
            std::cerr << "horde-sim bot: bad value for " << key << ": " << value
                      << " (level 1..9999, seed 0..4294967295, seconds > 0, give-up >= 0, stored-kills >= 0,"
                         " stored-credits >= 0, runs 1..10000, after-death restart, menu or stop)\n";
            return 2;
        } else {
            std::cerr << "horde-sim bot: unknown argument " << key << " (see horde-sim --help)\n";
            return 2;
        }
    }
    // Tested after the loop, so the two options are refused together in whichever order they were
    // given.
    if (options.fromMenu && levelGiven) {
        std::cerr << "horde-sim bot: --level and --from-menu exclude each other: the menu chooses the arena\n";
        return 2;
    }
    if (runsGiven && !options.fromMenu) {
        std::cerr << "horde-sim bot: --runs needs --from-menu\n";
        return 2;
    }
    // A run of the command line ends on the game-over screen: the bot gives up in good time.
    if (!giveUpGiven) options.giveUp = options.seconds * 2.0 / 3.0;
    options.echoLog = sim.verbose;
    if (!record.empty()) {
        if (options.fromMenu) {
            std::cerr << "horde-sim bot: --record takes one level run; it excludes --from-menu\n";
            return 2;
        }
        // The recorder gets into the bot's engine through this hook, which has to be set before
        // the bot is built from the options. The code after the run fetches it from that engine.
        options.prepare = [](engine::Engine& e) { replay::Recorder::install(e); };
    }
    Autopilot bot(options);
    // A steady clock, so that setting the system time during the run cannot distort the wall time.
    // It starts after the bot is constructed, which leaves construction out of the measure.
    const auto started = std::chrono::steady_clock::now();
    // On a terminal the run shows how far it got on standard error, over one line; piped or logged, the
    // command prints nothing but its JSON line.
    const bool progress = isatty(STDERR_FILENO) == 1;
    // Counts only while progress is shown, because the test below stops at a false progress before
    // it reaches the increment. At 1/60 s a frame, 300 frames are 5 game seconds between two
    // updates.
    long long frames = 0;
    while (!bot.finished()) {
        bot.step();
        if (progress && ++frames % 300 == 0) {
            // The wall time of 1.0 is a filler: only gameSeconds and the number of runs are read
            // from this interim report. The final report gets the measured time.
            const autopilot::RunReport so = bot.report(1.0);
            std::fprintf(stderr, "\rhorde-sim bot: %.0f of %.0f game seconds", so.gameSeconds, options.seconds);
            if (options.fromMenu)
                std::fprintf(stderr, ", run %zu of %d", so.runs.size(), options.runs);
            std::fflush(stderr);
        }
    }
    // From 300 frames on at least one progress line has been drawn; this goes back to its start
    // and erases it, so the JSON line does not land behind it on the terminal.
    if (progress && frames >= 300) std::fputs("\r\033[K", stderr);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    nlohmann::json report = bot.report(wall).toJson();
    if (!record.empty()) {
        // The level run going at the end (the last life's), else the last one that ended.
        auto& recorder = bot.engine().system<replay::Recorder>();
        // Both calls may yield nothing to write, which the check below treats as a failure just
        // like a write error.
        std::vector<std::uint8_t> bytes = recorder.recording() ? recorder.current() : recorder.last();
        std::ofstream out(record, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered and sets the stream's fail state if that goes
        // wrong, so it must come before the test of out; a full disk might otherwise go unnoticed.
        out.close();
        if (!out || bytes.empty()) {
            std::cerr << "horde-sim bot: cannot write the recording to " << record << "\n";
            return 2;
        }
        report["record"] = record;
        report["recordBytes"] = bytes.size();
    }
    std::cout << report.dump() << std::endl;
    return 0;
}

}  // namespace

// The record is built at the first call and lives until the program ends, so main.cpp can keep its
// address.
const Subcommand& botSubcommand() {
    static const Subcommand command{
        "bot", "[--level N | --from-menu] [--seconds S] [--seed K] [...]",
        "Plays a level with the autopilot (or runs from the menu) and prints how it went as one JSON line.",
        &botMain, &botHelp};
    return command;
}

}  // namespace sim
