// horde-sim: the game without a window. main() only takes the options every subcommand shares and hands
// the rest of the command line to the subcommand named first.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "account/OnlineServices.h"
#include "apps/horde-sim/BotCommand.h"
#include "apps/horde-sim/RenderCommand.h"
#include "apps/horde-sim/ReplayCommand.h"
#include "apps/horde-sim/ScriptCommand.h"
#include "apps/horde-sim/Subcommand.h"
#include "level/GameContent.h"

namespace {

// A new subcommand is added here, and both the help and the dispatch pick it up, in this order.
// Building the list at the first call avoids depending on the order in which static objects of
// different files are initialised.
const std::vector<const sim::Subcommand*>& subcommands() {
    static const std::vector<const sim::Subcommand*> list = {&sim::scriptSubcommand(), &sim::botSubcommand(),
                                                              &sim::renderSubcommand(), &sim::replaySubcommand()};
    return list;
}

void printHelp(std::ostream& out) {
    out << "usage: horde-sim [--verbose] SUBCOMMAND ARGS...\n"
           "       horde-sim --help | help\n\n"
           "Runs the game's scenes without a window and answers in JSON.\n\n"
           "Subcommands:\n";
    for (const sim::Subcommand* c : subcommands()) {
        std::string head = std::string(c->name) + " " + std::string(c->usage);
        // Pads the head to 22 columns: "script FILE" has 11 characters and gets 11 spaces. A
        // longer head gets two spaces and pushes its summary to the right.
        out << "  " << head << (head.size() < 22 ? std::string(22 - head.size(), ' ') : "  ") << c->summary << "\n";
    }
    out << "\nOptions:\n"
           "  --verbose, -v         Also echo engine log lines to stderr as they are written.\n"
           "  --settings FILE       Reads the deployment settings (the account service's address and id-pass,\n"
           "                        the store pages) from FILE instead of content/deployment.json; before or\n"
           "                        after the subcommand.\n"
           "  --help, -h            Shows this help.\n";
    // An absent content folder is only reported here, so the help still works without one.
    const std::filesystem::path content = gameContentRoot();
    out << "\nContent folder: " << (content.empty() ? gameContentMissing() : content.string()) << "\n";
    for (const sim::Subcommand* c : subcommands()) {
        if (c->help) out << "\n" << c->name << ":\n" << c->help();
    }
}

}  // namespace

int main(int argc, char** argv) {
    sim::SimOptions options;
    bool help = false;
    std::vector<std::string> words;
    // Set by a bare "--", which is itself dropped; later words go through unread. So "script --
    // -v" hands -v to the subcommand instead of turning on verbose.
    bool optionsDone = false;
    // With an empty content root this is just a relative file name, but main returns on an empty
    // root before the path is used.
    std::filesystem::path settings = gameContentRoot() / "deployment.json";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The deployment settings may be named before or after the subcommand.
        if (!optionsDone && arg == "--settings") {
            if (i + 1 >= argc) {
                std::cerr << "horde-sim: --settings needs a file (see horde-sim --help)\n";
                return 2;
            }
            settings = argv[++i];
            continue;
        }
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && (arg == "--verbose" || arg == "-v")) {
            options.verbose = true;
        } else if (!optionsDone && (arg == "--help" || arg == "-h")) {
            help = true;
        } else if (!optionsDone && words.empty() && arg.size() > 1 && arg[0] == '-') {   // later ones: the subcommand's
            std::cerr << "horde-sim: unknown option " << arg << " (see horde-sim --help)\n";
            return 2;
        } else {
            // Takes the subcommand's name and, once that is there, words with a leading dash such
            // as --seed, which the subcommand reads itself.
            words.emplace_back(arg);
        }
    }
    // Comes before the content and settings checks, so that help can be had when either would
    // fail.
    if (help || (!words.empty() && words[0] == "help")) {
        printHelp(std::cout);
        return 0;
    }
    if (words.empty()) {
        // Help nobody asked for goes to standard error with status 2, which keeps standard output
        // empty for a calling program.
        printHelp(std::cerr);
        return 2;
    }
    if (gameContentRoot().empty()) {
        std::cerr << "horde-sim: " << gameContentMissing() << "\n";
        return 1;
    }
    // The account screen and the game service reach horde-server from the deployment's settings.
    if (std::string error; !account::installOnlineServices(settings, error)) {
        std::cerr << "horde-sim: " << error << "\n";
        return 2;
    }
    for (const sim::Subcommand* c : subcommands()) {
        if (words[0] != c->name) continue;
        // An exception from a subcommand becomes a message and status 2 instead of ending the
        // process through std::terminate.
        try {
            return c->run(std::vector<std::string>(words.begin() + 1, words.end()), options);
        } catch (const std::exception& e) {
            std::cerr << "horde-sim " << c->name << ": " << e.what() << "\n";
            return 2;
        }
    }
    // Reached only when no name matched. The settings have been installed by then, so a failure
    // there is reported before an unknown name.
    std::cerr << "horde-sim: unknown subcommand " << words[0] << " (see horde-sim --help)\n";
    return 2;
}
