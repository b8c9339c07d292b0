#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace server {

// What the server needs from the game to believe a score: the hash of the content it simulates with, and
// a re-simulation of a posted replay on that content. horde-server wires the game's headless simulation in
// here; the server itself knows nothing of the replay's format. `simulate` is called from several
// verification workers at once and must be thread-safe.
struct ReplayVerifier {
    /// What one re-simulation gave.
    struct Result {
        bool ok = false;            ///< The replay could be read and run to its end.
        std::string error;          ///< Why not, for the log (malformed, other content, too long...).
        std::string level;          ///< The level the run played.
        std::int64_t score = 0;     ///< The score the run reached.
        int wave = 0;
        int kills = 0;
        double gameTime = 0;        ///< [seconds of game time]
        std::uint64_t frames = 0;
    };

    std::string contentHash;        ///< The content's hash as replays carry it; posts of another are refused.
    std::function<Result(std::span<const std::uint8_t>)> simulate;
    /// The content hash a replay carries, read from its header without running it; none when the header
    /// cannot be read. Unset: the server goes by the hash the client names beside the replay.
    std::function<std::optional<std::string>(std::span<const std::uint8_t>)> contentOf;
};

}  // namespace server
