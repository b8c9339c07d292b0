#pragma once
// One replay re-simulated step by step, in an engine of its own on the calling thread: the level loads
// with the recorded content, its start is put back as recorded (random generator, clocks, input, device,
// stored values in a preference store of the simulation's own, a game service that keeps what it is told
// to itself), and each step feeds one recorded frame's input and runs the frame with its recorded length.
// `simulate` (ReplayRun.h) runs one to the end; horde-sim replay and horde --replay step one to draw it.
// Lives on one thread from start to end: it makes its store and service that thread's own.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "replay/ReplayFormat.h"
#include "replay/ReplayRun.h"

namespace engine { class Engine; }

namespace replay {

class Simulation {
public:
    /// Reads and checks the replay and loads its level; null with `error` set ("malformed replay: …",
    /// "replay of other content: …", "replay too large: …", "replay does not run: …").
    static std::unique_ptr<Simulation> open(std::span<const std::uint8_t> bytes, const SimulateOptions& options,
                                            std::string& error);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    /// Feeds the next recorded frame and runs it; false when none is left.
    bool step();
    bool done() const;
    std::uint64_t framesRun() const;
    std::uint64_t frames() const;
    engine::Engine& engine();
    const ReplayHeader& header() const;
    /// The run's figures now.
    RunOutcome outcome();
    /// The scores the level posted to the game service, in order.
    const std::vector<std::int64_t>& postedScores() const;

private:
    struct Impl;
    explicit Simulation(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace replay
