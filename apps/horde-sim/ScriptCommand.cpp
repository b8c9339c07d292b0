#include "apps/horde-sim/ScriptCommand.h"

#include <fstream>
#include <iostream>
#include <string>

#include "apps/horde-sim/ScriptConsole.h"

namespace sim {

namespace {

std::string scriptHelp() { return ScriptConsole::commandHelp(); }

int scriptMain(const std::vector<std::string>& args, const SimOptions& options) {
    if (args.size() != 1) {
        std::cerr << "horde-sim script: expects one FILE (or - for standard input); see horde-sim --help\n";
        return 2;
    }
    if (args[0] == "-") return runScript(std::cin, std::cout, options);
    std::ifstream file(args[0]);
    if (!file) {
        std::cerr << "horde-sim script: cannot open " << args[0] << "\n";
        return 2;
    }
    return runScript(file, std::cout, options);
}

}  // namespace

const Subcommand& scriptSubcommand() {
    static const Subcommand command{
        "script", "FILE", "Runs the console commands in FILE (- for standard input), one JSON answer a line.",
        &scriptMain, &scriptHelp};
    return command;
}

static bool readLine(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* buf = in.rdbuf();
    bool any = false;
    for (int c = buf->sbumpc(); c != std::char_traits<char>::eof(); c = buf->sbumpc()) {
        any = true;
        if (c == '\n') return true;
        // Past the console's limit the rest of the line is dropped unread, so memory stays bounded; the
        // console refuses the over-long line it is handed.
        if (line.size() <= ScriptConsole::kMaxLineBytes) line.push_back(static_cast<char>(c));
    }
    in.setstate(std::ios::eofbit);
    return any;
}

int runScript(std::istream& in, std::ostream& out, const SimOptions& options) {
    ScriptConsole console(options.verbose);
    std::string line;
    while (readLine(in, line)) {
        const nlohmann::json answer = console.run(line);
        if (answer.is_null()) continue;
        // Texts from scenes and the store may hold any bytes; the answer line stays valid JSON regardless.
        out << answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        // Flushed line by line, so a program driving the console through a pipe sees each answer at once.
        out.flush();
    }
    return console.failed() ? 1 : 0;
}

}  // namespace sim
