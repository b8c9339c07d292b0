#pragma once
// A horde-server program of the build (HORDE_SERVER_BINARY) started with the given flags, on the port it
// prints when it listens; ended with a signal (SIGTERM at the end of its scope). For the tests that need
// the real program rather than the server in process.
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            std::vector<char*> argv{const_cast<char*>(HORDE_SERVER_BINARY)};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(HORDE_SERVER_BINARY, argv.data());
            _exit(127);
        }
        close(fds[1]);
        std::string line;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
        close(fds[0]);
        const auto colon = line.rfind(':');
        if (colon != std::string::npos) port_ = std::stoi(line.substr(colon + 1));
    }
    ~ServerProcess() { end(SIGTERM); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    /// The port it listens on; -1 when it did not start.
    int port() const { return port_; }
    /// Sends `signal` and waits: the exit status, or -1 when it did not exit normally (or had ended).
    int end(int signal) {
        if (pid_ <= 0) return -1;
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int port_ = -1;
};

}  // namespace testsupport
