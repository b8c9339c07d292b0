#pragma once
// Records every level run of an engine: at a level's start (a scene "Level<N>" starting) it takes what the
// run depends on besides input (replay/ReplayFormat.h's header), then every frame's input as the input
// layer takes it, until the level unloads. A finished run is written to the replay folder (when one is
// set), which keeps the newest `keep` files ("run-<time>-<n>-<level>.hrpl"; older ones go).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "replay/ReplayFormat.h"

namespace replay {

class Recorder : public engine::EngineSystem, public engine::InputTap {
public:
    struct Options {
        std::filesystem::path folder;   ///< Finished runs are written here; empty: kept in memory only.
        std::size_t keep = 20;          ///< Files kept in the folder [>= 1].
    };

    /// The engine's recorder, made and hooked to its input on first use.
    static Recorder& install(engine::Engine& engine, const Options& options);
    /// The same keeping runs in memory only.
    static Recorder& install(engine::Engine& engine);
    /// The default folder: "replays" beside the preference store (under $XDG_DATA_HOME/horde).
    static std::filesystem::path defaultFolder();

    ~Recorder() override;

    bool recording() const { return recording_; }
    /// The run being recorded so far; empty when none.
    std::vector<std::uint8_t> current() const;
    /// The last run that ended (its level unloaded), empty before the first.
    const std::vector<std::uint8_t>& last() const { return last_; }
    /// The file the last run was written to; empty when none was.
    const std::filesystem::path& lastFile() const { return lastFile_; }
    const std::string& lastError() const { return lastError_; }

    void sceneStarting(engine::Scene& scene) override;
    void sceneUnloading(engine::Scene& scene) override;
    void shutdown() override;
    void inputFrame(const engine::InputFrame& frame) override;

private:
    void begin(engine::Scene& scene);
    void finish();
    void save();

    Options options_;
    engine::Engine* engine_ = nullptr;
    bool recording_ = false;
    engine::Scene* level_ = nullptr;
    ReplayHeader header_;
    FrameWriter frames_;
    std::vector<std::uint8_t> last_;
    std::filesystem::path lastFile_;
    std::string lastError_;
};

}  // namespace replay
