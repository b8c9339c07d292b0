// The real horde-sim program, run as a process: what lasts between runs, exit statuses, standard input,
// and the help.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// What one finished horde-sim process left behind. runSim fills it in only after the process has
// ended, so out and err are complete and can be read in any order.
struct SimRun {
    // Stays -1 unless the process exited by itself, so a run killed by a signal cannot pass for
    // exit status 0, 1 or 2. A program that could not be started shows as 127.
    int status = -1;
    std::string out;
    std::string err;
    // Cuts the output at its newlines and parses each piece, so a line that is not JSON, an empty
    // one included, throws and fails the test. The six characters "{}\n{}\n" give pieces at 0 and
    // 3; start is then 6, the size, and the loop ends without an empty third piece.
    std::vector<json> answers() const {
        std::vector<json> list;
        std::size_t start = 0;
        while (start < out.size()) {
            std::size_t end = out.find('\n', start);
            // A last line without a newline still counts as an answer; start then lands one past
            // the size and ends the loop.
            if (end == std::string::npos) end = out.size();
            list.push_back(json::parse(out.substr(start, end - start)));
            start = end + 1;
        }
        return list;
    }
};

// A fresh folder for one test's data, removed afterwards.
/// Runs horde-sim with `args`, XDG_DATA_HOME at `dataHome` (made if missing; stderr goes to a file in it) or
/// at `xdgDataHome` when given, `input` on its standard input.
SimRun runSim(const std::vector<std::string>& args, const fs::path& dataHome, const std::string& input = "",
              std::optional<fs::path> xdgDataHome = std::nullopt) {
    // Must come before the fork: the child opens stderr.txt in this folder, even when xdgDataHome
    // sends the program's own data elsewhere.
    fs::create_directories(dataHome);
    // In each pair, index 0 is the end to read from and index 1 the end to write to.
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    // The child's side: it puts the pipes in place of its standard streams and then becomes
    // horde-sim.
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        // The duplicates made by dup2 stay open, so the originals can go. The write end of toChild
        // has to: while the child itself held it, its standard input would not reach end of file.
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        // Truncated on opening, because several runs of one test may share a folder and err must
        // show only the latest of them.
        const int errFile = open((dataHome / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errFile >= 0) dup2(errFile, STDERR_FILENO);
        // Set after the fork, so the test process keeps its own environment; the final 1 replaces
        // a value inherited from it.
        setenv("XDG_DATA_HOME", xdgDataHome.value_or(dataHome).c_str(), 1);
        // These pointers look into args, which outlives the execv call. execv needs the closing
        // null pointer to find the end of the list.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>("horde-sim"));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(HORDE_SIM_BINARY, argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and buffered output copied
        // from the test process, which exit would run a second time here.
        _exit(127);
    }
    // The parent drops the ends that belong to the child. If it kept fromChild[1], the read loop
    // below would wait for an end of file that cannot come.
    close(toChild[0]);
    close(fromChild[1]);
    // Scripts here are small: the child reads them whole before its answers could fill the pipe.
    if (!input.empty() && write(toChild[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        // A partial write counts as a failure too, since the child would then run a shortened
        // script.
        throw std::runtime_error("write to horde-sim failed");
    }
    // Gives the child its end of input. This happens without any input as well, so a run that
    // reads standard input does not wait for more.
    close(toChild[1]);
    SimRun run;
    char buf[4096];
    // Reads until end of file, and does so before waitpid: a child blocked on a full output pipe
    // could not exit, and both processes would wait for each other.
    for (ssize_t n; (n = read(fromChild[0], buf, sizeof buf)) > 0;) run.out.append(buf, static_cast<std::size_t>(n));
    close(fromChild[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after waitpid, when the child can write no more. If the file could not be made, err is
    // simply empty.
    std::ifstream errors(dataHome / "stderr.txt");
    run.err.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    return run;
}

// The temporary stream is closed at the end of its statement, so the text is on disk before the
// path is handed to a process.
fs::path writeScript(const fs::path& dir, const std::string& name, const std::string& text) {
    const fs::path file = dir / name;
    std::ofstream(file) << text;
    return file;
}

}  // namespace

// Two processes share nothing but the data folder, so whatever the second one answers must have
// come from disk.
TEST(HordeSimProcess, PreferencesSetInOneRunAreReadInTheNext) {
    testsupport::TempFolder dir("horde-sim-test");
    const fs::path data = dir.path() / "data";
    // Swapped is written twice, first as a number and then as a text, to show that the later write
    // replaces the earlier one even when the type changes.
    const SimRun first = runSim({"script", writeScript(dir.path(), "set.hsim",
                                                    "pref-set Credits 1250\n"
                                                    "pref-set Costume \"Pirate hat\"\n"
                                                    "pref-set Zero 0\n"
                                                    "pref-set Negative -7\n"
                                                    "pref-set Swapped 3\n"
                                                    "pref-set Swapped \"now a text\"\n")},
                             data);
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_TRUE(fs::exists(data / "horde")) << "the store lives under $XDG_DATA_HOME/horde";

    // The key credits differs from Credits only in case and must answer null, as NeverSet does.
    // Zero must answer 0, which tells a stored zero from a missing key.
    const SimRun second = runSim({"script", writeScript(dir.path(), "get.hsim",
                                                     "pref-get Credits\n"
                                                     "pref-get Costume\n"
                                                     "pref-get Zero\n"
                                                     "pref-get Negative\n"
                                                     "pref-get Swapped\n"
                                                     "pref-get NeverSet\n"
                                                     "pref-get credits\n")},
                              data);
    ASSERT_EQ(second.status, 0) << second.out;
    const std::vector<json> answers = second.answers();
    // Has to stop the test on a mismatch: the loop below indexes expected, which has seven
    // entries, by the number of answers.
    ASSERT_EQ(answers.size(), 7u) << second.out;
    const json expected[] = {1250, "Pirate hat", 0, -7, "now a text", nullptr, nullptr};
    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i], (json{{"cmd", "pref-get"}, {"value", expected[i]}})) << "answer " << i;
    }
}

// After an accepted 5 come four refusals: 2147483648, one more than a signed 32-bit integer holds,
// a fraction, a boolean, and no value at all. The closing pref-get must still find the 5.
TEST(HordeSimProcess, RefusedPreferenceValuesLeaveTheStoreAlone) {
    testsupport::TempFolder dir("horde-sim-test");
    const fs::path data = dir.path() / "data";
    const SimRun run = runSim({"script", "-"}, data,
                           "pref-set Credits 5\n"
                           "pref-set Credits 2147483648\n"
                           "pref-set Credits 1.5\n"
                           "pref-set Credits true\n"
                           "pref-set Credits\n"
                           "pref-get Credits\n");
    EXPECT_EQ(run.status, 1);
    const std::vector<json> answers = run.answers();
    ASSERT_EQ(answers.size(), 6u) << run.out;
    // Answer 0 belongs to the accepted write, so the refusals are answers 1 to 4.
    for (std::size_t i = 1; i <= 4; ++i) EXPECT_TRUE(answers[i].contains("error")) << answers[i];
    EXPECT_EQ(answers[5], (json{{"cmd", "pref-get"}, {"value", 5}}));
}

TEST(HordeSimProcess, AnOverlongLineIsRefusedWithoutBeingHeldOrEchoed) {
    testsupport::TempFolder dir("horde-sim-test");
    // Longer than the console takes: refused with a short answer, and the next line still runs.
    const fs::path script = writeScript(dir.path(), "long.hsim",
                                        std::string(8 << 20, 'x') + "\npref-set Kept 3\npref-get Kept\n");
    // The script's first line is 8 << 20, that is 8388608, characters long.
    const SimRun run = runSim({"script", script.string()}, dir.path() / "data");
    EXPECT_EQ(run.status, 1);
    // Three short answers fit easily in 1000 bytes, while an echo of the long line would not.
    EXPECT_LT(run.out.size(), 1000u);
    const std::vector<json> answers = run.answers();
    ASSERT_EQ(answers.size(), 3u) << run.out.substr(0, 500);
    EXPECT_NE(answers[0]["error"].get<std::string>().find("longer than"), std::string::npos) << answers[0];
    // Shows that reading picked up again exactly at the next line, with nothing left over from the
    // long one.
    EXPECT_EQ(answers[2], (json{{"cmd", "pref-get"}, {"value", 3}}));
}

TEST(HordeSimProcess, AWriteThatWasNotSavedAnswersAnError) {
    testsupport::TempFolder dir("horde-sim-test");
    // A file where the data folder should be: the store cannot have a file this run.
    std::ofstream(dir.path() / "blocker") << "not a folder";
    // A path that goes through a regular file, so no folder can be created there.
    const fs::path data = dir.path() / "blocker" / "data";
    // The two folders differ on purpose: stderr.txt goes to the usable one, and only the store is
    // pointed at the blocked path.
    const SimRun run = runSim({"script", "-"}, dir.path(), "pref-set Credits 5\npref-get Credits\n", data);
    EXPECT_EQ(run.status, 1);
    const std::vector<json> answers = run.answers();
    ASSERT_EQ(answers.size(), 2u) << run.out;
    ASSERT_TRUE(answers[0].contains("error")) << answers[0];
    EXPECT_NE(answers[0]["error"].get<std::string>().find("not saved"), std::string::npos) << answers[0];
    EXPECT_EQ(answers[1], (json{{"cmd", "pref-get"}, {"value", 5}})) << "the value holds for the run";
}

TEST(HordeSimProcess, ExitStatusSaysWhetherAnyCommandFailed) {
    testsupport::TempFolder dir("horde-sim-test");
    struct Case {
        const char* script;
        int status;
        // Counts only lines that answer. The first script has five lines, but its comment and two
        // blank ones are silent, which leaves 2.
        std::size_t answers;
    };
    const Case cases[] = {
        {"time\n# a comment\n\n   \nframes 2\n", 0, 2},
        {"frames 2\nno-such-command\ntime\n", 1, 3},   // the run goes on after the failure
        {"time\nframes -1\n", 1, 2},
    };
    for (const Case& c : cases) {
        const SimRun run = runSim({"script", "-"}, dir.path(), c.script);
        EXPECT_EQ(run.status, c.status) << c.script;
        EXPECT_EQ(run.answers().size(), c.answers) << c.script << run.out;
    }
    // Status 2 means that no script was run at all, because of an unreadable file or a wrong
    // command line; status 1 is kept for scripts in which a command failed.
    EXPECT_EQ(runSim({"script", (dir.path() / "missing.hsim").string()}, dir.path()).status, 2);
    EXPECT_EQ(runSim({"script"}, dir.path()).status, 2);
    EXPECT_EQ(runSim({"no-such-subcommand"}, dir.path()).status, 2);
    EXPECT_EQ(runSim({}, dir.path()).status, 2);
}

// The lines end in a carriage return and a newline, so "3\r" must still read as the number 3.
// Frame 3 in the second answer shows that the frames ran before the time was asked.
TEST(HordeSimProcess, StandardInputScriptAnswersInOrder) {
    testsupport::TempFolder dir("horde-sim-test");
    const SimRun run = runSim({"script", "-"}, dir.path(), "frames 3\r\ntime\r\n");
    ASSERT_EQ(run.status, 0) << run.out;
    const std::vector<json> answers = run.answers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], (json{{"cmd", "frames"}, {"ok", true}}));
    EXPECT_EQ(answers[1]["value"]["frame"], 3);
}

TEST(HordeSimProcess, EngineLogGoesToStderrOnlyWhenVerbose) {
    testsupport::TempFolder dir("horde-sim-test");
    const std::string script = "load NoSuchScene\nlog\n";
    const SimRun quiet = runSim({"script", "-"}, dir.path(), script);
    EXPECT_EQ(quiet.err, "");
    // The line is still kept for `log`.
    ASSERT_EQ(quiet.answers().size(), 2u) << quiet.out;
    EXPECT_EQ(quiet.answers()[1]["value"].size(), 1u) << quiet.out;

    // The flag is taken before the subcommand or after its arguments, in its long or short form.
    for (const auto& args : {std::vector<std::string>{"--verbose", "script", "-"}, {"script", "-", "-v"}}) {
        const SimRun verbose = runSim(args, dir.path(), script);
        EXPECT_NE(verbose.err.find("NoSuchScene"), std::string::npos) << verbose.err;
        // Being verbose adds to stderr only; a program reading the answers sees the same bytes
        // either way.
        EXPECT_EQ(verbose.out, quiet.out);
    }
}

TEST(HordeSimProcess, HelpDocumentsEveryCommand) {
    testsupport::TempFolder dir("horde-sim-test");
    const SimRun dashed = runSim({"--help"}, dir.path());
    const SimRun word = runSim({"help"}, dir.path());
    EXPECT_EQ(dashed.status, 0);
    EXPECT_EQ(word.status, 0);
    EXPECT_EQ(dashed.out, word.out);
    const char* documented[] = {
        "script FILE", "--verbose",
        "load NAME", "load-additive NAME", "unload NAME", "frames N", "seconds S", "frame-time DT", "seed N",
        "axis NAME VALUE", "key-down CODE", "key-up CODE", "get PATH BEHAVIOUR FIELD",
        "set PATH BEHAVIOUR FIELD JSON", "call PATH BEHAVIOUR OP [JSON-ARG]", "object PATH", "children PATH",
        "find NAME", "find-tag TAG", "time", "pref-get KEY", "pref-set KEY JSON", "log",
    };
    // Each is the head of a line of the help, followed by its summary.
    for (const char* d : documented) {
        // The newline and two spaces tie the match to the start of an indented help line, so a
        // mention inside a summary does not count.
        const std::string head = std::string("\n  ") + d;
        bool found = false;
        // Tries each occurrence in turn, since one command's name may begin another's. For "time",
        // a line headed "time-scale" matches too, but the character after it is '-', so the search
        // moves on.
        for (std::size_t at = dashed.out.find(head); at != std::string::npos && !found; at = dashed.out.find(head, at + 1)) {
            const char after = dashed.out[at + head.size()];
            found = after == ' ' || after == '\n' || after == ',';
        }
        EXPECT_TRUE(found) << "help lacks " << d;
    }
    // The bot's report names the character's damage level for what it is.
    EXPECT_NE(dashed.out.find("damage (the character's damage level"), std::string::npos);
    EXPECT_EQ(dashed.out.find(", health,"), std::string::npos) << "no field is called health";
    EXPECT_NE(dashed.out.find("\"scale\" (local)"), std::string::npos);
    EXPECT_NE(dashed.out.find("horde-sim bot --from-menu [--runs R]"), std::string::npos);
}

TEST(HordeSimProcess, BotFromTheMenuBuysBetweenRunsAndPlaysWhatItBought) {
    testsupport::TempFolder dir("horde-sim-test");
    // The opening balance, given to the bot and used again below as the start of the sum.
    const int stored = 19;
    const SimRun run = runSim({"bot", "--from-menu", "--runs", "2", "--seconds", "30", "--seed", "2",
                               "--stored-credits", std::to_string(stored)},
                              dir.path() / "data");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<json> answers = run.answers();
    ASSERT_EQ(answers.size(), 1u) << run.out;
    const json& r = answers[0];
    SCOPED_TRACE(r.dump());
    EXPECT_EQ(r.value("fromMenu", false), true);
    EXPECT_EQ(r.value("ended", ""), "menu");
    ASSERT_TRUE(r["runs"].is_array());
    ASSERT_EQ(r["runs"].size(), 2u);
    ASSERT_TRUE(r["purchases"].is_array());
    ASSERT_FALSE(r["purchases"].empty()) << "the stored balance buys something before the first run";
    // The closing balance equals that of the second run, so nothing is bought after the last run.
    EXPECT_EQ(r["runs"][1]["credits"], r["credits"]);

    // Each purchase is paid from the balance the run before it left (the stored one before the first),
    // and the run after it plays the arena or wears the costume or hair style bought last.
    int balance = stored;
    // Not reset for each run: the inner loop takes up where the last one stopped, which relies on
    // purchases being listed in the order of their runs. beforeRun counts from 1 and i from 0.
    std::size_t p = 0;
    for (std::size_t i = 0; i < r["runs"].size(); ++i) {
        const json& played = r["runs"][i];
        // -1 means that nothing of the kind was bought before this run, and then nothing is
        // expected of it.
        int level = -1, costume = -1, hair = -1;
        for (; p < r["purchases"].size() && r["purchases"][p]["beforeRun"] == i + 1; ++p) {
            const json& bought = r["purchases"][p];
            // With 19 stored, a first purchase priced 10 would have to report 9 credits left.
            balance -= bought["price"].get<int>();
            EXPECT_EQ(bought["credits"], balance) << "purchase " << p;
            // A level's index counts from 0 but the level played from 1, so index 1 is played as
            // level 2. Costumes and hair styles are compared without a shift. A later purchase of
            // the same kind overwrites an earlier one.
            if (bought["kind"] == "level") level = bought["index"].get<int>() + 1;
            if (bought["kind"] == "costume") costume = bought["index"].get<int>();
            if (bought["kind"] == "hair") hair = bought["index"].get<int>();
        }
        if (level >= 0) {
            EXPECT_EQ(played["level"], level);
        }
        if (costume >= 0) {
            EXPECT_EQ(played["costume"], costume);
        }
        if (hair >= 0) {
            EXPECT_EQ(played["hair"], hair);
        }
        // Back in the menu by the game-over screen's button, or the pause screen's when the time ran out first.
        EXPECT_TRUE(played["ended"] == "gameOver" || played["ended"] == "time");
        // Takes in what the run earned, so the next purchases are checked against the new balance.
        balance = played["credits"].get<int>();
    }
    // p falls short if a purchase is out of order or names a run that was not played, because the
    // inner loop never gets past it.
    EXPECT_EQ(p, r["purchases"].size()) << "every purchase comes before a run";
}

TEST(HordeSimProcess, BotRefusesRunsWithoutTheMenuAndALevelWithIt) {
    testsupport::TempFolder dir("horde-sim-test");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"bot", "--runs", "2"},
                                                  std::vector<std::string>{"bot", "--from-menu", "--level", "2"},
                                                  std::vector<std::string>{"bot", "--from-menu", "--runs", "0"}}) {
        const SimRun run = runSim(args, dir.path() / "data");
        EXPECT_EQ(run.status, 2) << args[1] << " " << args[2];
        // Nothing on standard output, so a reader of the report is not handed half of one; the
        // reason goes to stderr.
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find("horde-sim bot:"), std::string::npos) << run.err;
    }
}
