#include "engine/platform/OpenUrl.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace engine {

namespace {
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}
}  // namespace

bool isOpenableUrl(std::string_view url) {
    if (url.size() > 4096) return false;
    std::size_t rest = 0;
    if (startsWithNoCase(url, "https://")) rest = 8;
    else if (startsWithNoCase(url, "http://")) rest = 7;
    else return false;
    if (url.size() == rest || url[rest] == '/') return false;   // no host
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    return true;
}

bool openUrl(std::string_view url, std::string* error) { return openUrlWith("xdg-open", url, error); }

bool openUrlWith(const std::string& opener, std::string_view url, std::string* error) {
    if (!isOpenableUrl(url)) {
        setError(error, "refused to open \"" + std::string(url.substr(0, 200)) + "\": not an http or https address");
        return false;
    }
    // Everything the child needs is made before the fork: between fork and exec only plain calls.
    std::string program = opener;
    std::string address(url);
    std::vector<char*> argv = {program.data(), address.data(), nullptr};
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        setError(error, std::string("cannot start ") + opener + ": " + std::strerror(errno));
        return false;
    }

    // Two forks: the middle process exits at once and is reaped here, so the opener (which may live as
    // long as the browser it starts) is adopted by init and never left a zombie of the game.
    const pid_t middle = fork();
    if (middle < 0) {
        const int why = errno;
        close(report[0]);
        close(report[1]);
        setError(error, std::string("cannot start ") + opener + ": " + std::strerror(why));
        return false;
    }
    if (middle == 0) {
        setsid();
        const pid_t child = fork();
        if (child == 0) {
            execvp(argv[0], argv.data());
            const int why = errno;   // exec failed: tell the game why through the pipe
            [[maybe_unused]] const ssize_t n = write(report[1], &why, sizeof why);
            _exit(127);
        }
        _exit(child < 0 ? 1 : 0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {}
    // The pipe closes on a successful exec (close-on-exec) and carries errno on a failed one.
    int execError = 0;
    ssize_t n;
    do { n = read(report[0], &execError, sizeof execError); } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        setError(error, std::string("cannot start ") + opener + ": fork failed");
        return false;
    }
    if (n == static_cast<ssize_t>(sizeof execError)) {
        setError(error, std::string("cannot start ") + opener + ": " + std::strerror(execError));
        return false;
    }
    return true;
}

}  // namespace engine
