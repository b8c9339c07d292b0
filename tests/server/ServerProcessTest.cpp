/*
 * Runs the built server as a child process and judges it from outside, by exit status, printed
 * text and HTTP answers. Starts that end by themselves go through a pipe that collects their
 * output to the end. Servers that stay up listen on port 0, and the port the kernel chose is
 * learned from the running program before requests are sent. They are then ended with SIGTERM and
 * must exit with 0.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "TestStores.h"
#include "tests/support/ServerProcess.h"

// The real horde-server program: its flags, its config file, and a clean stop on SIGTERM.
namespace fs = std::filesystem;

namespace {

struct ProgramRun {
    int status = -1;
    std::string out;
};

// Returns only when the program has closed its output, so it suits starts that end by themselves;
// a server that came up would block it. The shell splits `args`, so paths in it must have no
// spaces.
ProgramRun runToEnd(const std::string& args) {
    ProgramRun run;
    // popen reads standard output only; the redirect brings error messages into the same text.
    FILE* p = popen((std::string(HORDE_SERVER_BINARY) + " " + args + " 2>&1").c_str(), "r");
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) run.out.append(buf, n);
    // pclose gives the raw wait status, for example 512 for an exit with 2, and WEXITSTATUS takes
    // the code out of it.
    run.status = WEXITSTATUS(pclose(p));
    return run;
}

}  // namespace

// Two codes are told apart: 2 for a command line or config file that is refused, 1 for settings
// that are well formed but name content that isn't there.
TEST(ServerProcess, HelpAndRefusedStarts) {
    const ProgramRun help = runToEnd("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* flag : {"--listen", "--data", "--database-id", "--database-pass", "--config", "--content",
                             "--max-replay-bytes", "--max-body-bytes", "--verify-workers", "--verify-queue",
                             "--postgres-connections"})
        EXPECT_NE(help.out.find(flag), std::string::npos) << flag;
    const ProgramRun noSecret = runToEnd("--listen 127.0.0.1:0 --data /tmp/unused");
    EXPECT_EQ(noSecret.status, 2);
    EXPECT_NE(noSecret.out.find("database identifier"), std::string::npos);
    // From here on the command lines carry both database values, so a refusal can't come from
    // their absence.
    const ProgramRun badListen = runToEnd("--listen nowhere --database-id a --database-pass b");
    EXPECT_EQ(badListen.status, 2);
    const ProgramRun noConnections = runToEnd("--postgres-connections 0 --database-id a --database-pass b");
    EXPECT_EQ(noConnections.status, 2);
    EXPECT_NE(noConnections.out.find("--postgres-connections"), std::string::npos) << noConnections.out;
    const ProgramRun badConfig = runToEnd("--config /nonexistent/horde.json");
    EXPECT_EQ(badConfig.status, 2);
    EXPECT_NE(badConfig.out.find("/nonexistent/horde.json"), std::string::npos);
    const fs::path badLimits = fs::temp_directory_path() / ("horde-server-limits-" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the program reads it.
    std::ofstream(badLimits) << R"({"database-id": "a", "database-pass": "b", "verify-queue": 0})";
    const ProgramRun zeroQueue = runToEnd("--config " + badLimits.string());
    fs::remove(badLimits);
    EXPECT_EQ(zeroQueue.status, 2);
    EXPECT_NE(zeroQueue.out.find(badLimits.string() + ": verify-queue must be at least 1"), std::string::npos) << zeroQueue.out;
    const ProgramRun noContent = runToEnd("--listen 127.0.0.1:0 --data /tmp/unused --database-id a --database-pass b "
                                          "--content /nonexistent/content");
    EXPECT_EQ(noContent.status, 1);
    EXPECT_NE(noContent.out.find("/nonexistent/content"), std::string::npos) << noContent.out;
}

namespace {

// A horde-server process started with `args`, on the port it printed; stopped with SIGTERM.
// The program with a helper to post a form to it.
struct Server : testsupport::ServerProcess {
    using ServerProcess::ServerProcess;
    int stop() { return end(SIGTERM); }
    // Hides the base's function of the same name, hence the qualified call. It is read once, after
    // the base has been constructed.
    int port = ServerProcess::port();
    // A missing reply becomes a text that matches no expected body, so the comparison fails
    // legibly. The HTTP status isn't looked at.
    std::string post(const std::string& path, const std::string& body) const {
        httplib::Client client("127.0.0.1", port);
        auto r = client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
        return r ? r->body : "<no reply>";
    }
};

}  // namespace

TEST(ServerProcess, TwoProcessesOnOnePostgresDatabaseSeeEachOthersWrites) {
    SKIP_WITHOUT_POSTGRES(std::string("postgres"));
    // Declared before the servers, so it is destroyed after them.
    servertest::PostgresDatabase database;
    // With port 0 one list serves both processes, and each gets a port of its own.
    const std::vector<std::string> args{"--listen", "127.0.0.1:0", "--postgres", database.conninfo(),
                                        "--database-id", "game", "--database-pass", "pw", "--password-hash", "minimum",
                                        "--postgres-connections", "4"};
    Server a(args), b(args);
    ASSERT_GT(a.port, 0);
    ASSERT_GT(b.port, 0);
    const std::string account = "databaseId=game&databasePass=pw&playerUser=anna&playerPass=secret";
    EXPECT_EQ(a.post("/RegisterUser", account + "&playerData=1&version=1.1.0"), "Success");
    // This process never registered anna itself; the refusal shows that it sees the other's write.
    // The next two lines check the opposite direction.
    EXPECT_EQ(b.post("/RegisterUser", account + "&playerData=1&version=1.1.0"), "UserError");
    EXPECT_EQ(b.post("/SetUserData", account + "&playerData=Level0%2CLevel3&version=1.1.0"), "Success");
    EXPECT_EQ(a.post("/GetUserData", account + "&version=1.1.0"), "Level0%2CLevel3");
    EXPECT_EQ(a.stop(), 0);
    EXPECT_EQ(b.stop(), 0);
}

TEST(ServerProcess, ServesFromItsConfigFileAndStopsCleanlyOnSigterm) {
    const auto dir = std::filesystem::temp_directory_path() / ("horde-server-proc-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto config = dir / "config.json";
    std::ofstream(config) << R"({"listen": "127.0.0.1:0", "data": ")" << (dir / "data").string()
                          << R"(", "database-id": "game", "database-pass": "pw", "max-replay-bytes": 4096, "verify-queue": 2})";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's standard output becomes the pipe, where the parent reads the line with the
        // port.
        dup2(out[1], 1);
        close(out[0]);
        execl(HORDE_SERVER_BINARY, HORDE_SERVER_BINARY, "--config", config.c_str(), "--password-hash", "minimum",
              static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit skips the exit handlers and buffered output copied
        // from the test program.
        _exit(127);
    }
    // With this end left open the parent would never see the end of the pipe, and the read loop
    // would hang if the child died without printing a line.
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    const auto colon = line.rfind(':');
    ASSERT_NE(colon, std::string::npos) << line;
    const int port = std::stoi(line.substr(colon + 1));
    {
        httplib::Client client("127.0.0.1", port);
        auto r = client.Post("/RegisterUser", "databaseId=game&databasePass=pw&playerUser=anna&playerPass=secret&playerData=1&version=1.1.0",
                             "application/x-www-form-urlencoded");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, "Success");
        // The replay limit comes from the file too.
        const httplib::MultipartFormDataItems score{
            {"databaseId", "game", "", ""}, {"databasePass", "pw", "", ""}, {"playerUser", "anna", "", ""},
            {"playerPass", "secret", "", ""}, {"leaderboard", "WorldLeaderBoard", "", ""}, {"score", "5", "", ""},
            {"replay", std::string(5000, 'x'), "run.hrpl", "application/octet-stream"}};
        auto big = client.Post("/api/score", score);
        ASSERT_TRUE(big);
        // The replay of 5000 bytes is over the 4096 set in the file, and the reply names the limit
        // in force.
        EXPECT_EQ(big->status, 413);
        EXPECT_NE(big->body.find(R"("limit":4096)"), std::string::npos) << big->body;
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // Closed only once the server has gone, since writing to a pipe without a reader would raise
    // SIGPIPE in it.
    close(out[0]);
    // True only if the program ended by exiting; death by an unhandled SIGTERM would fail here.
    // The exit code below has meaning only in the first case.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "horde-server.sqlite3"));
    std::filesystem::remove_all(dir);
}
