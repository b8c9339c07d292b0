#pragma once
// Replays of level runs, seen from outside the game: re-simulating a recorded run headless, the hash of
// the content a replay belongs to, and the bytes of the run being recorded now (posted with a score).
//
// A level run is a pure function of the content, the level, the random generator's state at the level's
// start, the few stored values the level reads at its start, and each frame's input and length; a replay
// holds exactly those (replay/ReplayFormat.h), so re-simulating it gives the same run, frame by frame.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace engine { class Engine; }

namespace replay {

/// How a re-simulated run ended: the figures at its last recorded frame.
struct RunOutcome {
    std::string level;            ///< The level scene ("Level1").
    std::int64_t score = 0;       ///< The spawner's score.
    int wave = 0;                 ///< The spawner's wave.
    int kills = 0;                ///< Zombies killed in the run.
    double gameTime = 0;          ///< Game time from the level's start [s].
    std::uint64_t frames = 0;     ///< Frames run.
    std::uint64_t sceneHash = 0;  ///< The whole scene's state hash after the last frame (replay/SceneHash.h).
};

struct SimulateOptions {
    std::filesystem::path contentRoot;   ///< The content to simulate with; empty: level::gameContentRoot().
    std::size_t maxBytes = 4u << 20;     ///< Larger replays are refused unread.
    std::uint64_t maxFrames = 0;         ///< Longer replays are refused; 0: no limit.
    bool echoLog = false;                ///< Also echo the simulated engine's log lines to stderr.
    /// Called with the engine once it has the content, before the level loads (the window's sound bank).
    std::function<void(engine::Engine&)> prepare;
};

struct ReplayCheck {
    bool ok = false;
    /// Why not: "malformed replay: …", "replay of other content: …", "replay too large: …", or
    /// "replay does not run: …" when the recorded level cannot be loaded.
    std::string error;
    RunOutcome run;               ///< The outcome (when ok).
};

/// Re-simulates a recorded run headless in an engine of its own. Safe to call from several threads at once.
ReplayCheck simulate(std::span<const std::uint8_t> bytes, const SimulateOptions& options = {});

/// The hash of the content a replay must have been recorded with (the installed content's files).
std::string contentHash(const std::filesystem::path& contentRoot);

/// The bytes of the run being recorded now in this engine (for posting a score with its replay), empty if none.
std::vector<std::uint8_t> currentRecording(engine::Engine& engine);

}  // namespace replay
