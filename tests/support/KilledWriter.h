#pragma once
// Crash trials for stores that promise every acknowledged write survives: a child process writes numbered
// records one after another, telling the parent of each write the store acknowledged, until the parent
// kills it (SIGKILL) at a random instant. The parent then checks the store holds every acknowledged one.
#include <cstdint>
#include <functional>

#include <string>

namespace testsupport {

struct KillTrials {
    int trials = 200;
    int maxDelayMicros = 20000;   ///< Each kill comes after a random delay in [0, this].
    std::uint32_t seed = 1;
};

struct KillReport {
    std::uint64_t acknowledged = 0;   ///< Writes acknowledged over all trials.
    int trials = 0;
};

/// Runs the trials. In the child, `write(trial, i)` makes record i of the trial and answers whether the
/// store acknowledged it (the child writes until it is killed; a false ends its writing). After each kill,
/// `check(trial, acknowledged)` runs in the parent with the number of records acknowledged (0 .. n-1).
KillReport runKillTrials(const KillTrials& options, const std::function<bool(int trial, std::uint64_t i)>& write,
                         const std::function<void(int trial, std::uint64_t acknowledged)>& check);

/// SQLite's `PRAGMA integrity_check` of `file`, opened read-only: "ok" for a sound file.
std::string integrityCheck(const std::string& file);

}  // namespace testsupport
