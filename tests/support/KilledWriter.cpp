/*
 * Forks a writer for each trial, kills it after a random delay and counts the bytes left in its
 * pipe. The parent reaps the child before it counts and checks, so no writer is still running by
 * then. A separate helper asks SQLite whether a database file is sound.
 */
#include "tests/support/KilledWriter.h"

#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

namespace testsupport {

KillReport runKillTrials(const KillTrials& options, const std::function<bool(int, std::uint64_t)>& write,
                         const std::function<void(int, std::uint64_t)>& check) {
    std::mt19937 random(options.seed);
    std::uniform_int_distribution<int> delay(0, options.maxDelayMicros);
    KillReport report;
    for (int trial = 0; trial < options.trials; ++trial) {
        int acks[2];
        if (pipe(acks) != 0) throw std::runtime_error("pipe failed");
        const pid_t pid = fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            close(acks[0]);
            // One byte per acknowledged write, sent only once the store has answered.
            for (std::uint64_t i = 0;; ++i) {
                if (!write(trial, i)) break;
                const char one = 1;
                if (::write(acks[1], &one, 1) != 1) break;
            }
            // _exit skips the exit handlers and stdio buffers inherited from the parent.
            _exit(0);
        }
        // The parent's write end must go, or the read loop below would never see end of file.
        close(acks[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        std::uint64_t acknowledged = 0;
        char buffer[4096];
        // Bytes already in the pipe outlive the child; 3 bytes mean records 0 to 2 were
        // acknowledged.
        for (ssize_t n; (n = read(acks[0], buffer, sizeof buffer)) > 0;) acknowledged += static_cast<std::uint64_t>(n);
        close(acks[0]);
        // A kill can land between a write and its byte, so the store may hold one record more than
        // this count.
        check(trial, acknowledged);
        report.acknowledged += acknowledged;
        ++report.trials;
    }
    return report;
}

std::string integrityCheck(const std::string& file) {
    sqlite3* db = nullptr;
    std::string out = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
    }
    // SQLite can hand out a handle even when opening fails, so it is closed on both paths.
    sqlite3_close_v2(db);
    return out;
}

}  // namespace testsupport
