/*
 * Fills a `ReplayVerifier` with the content's hash and two callbacks: one reads the hash a replay
 * claims, the other re-simulates the replay and copies the outcome across.
 */
#include "apps/horde-server/GameReplayVerifier.h"

#include "replay/ReplayFormat.h"
#include "replay/ReplayRun.h"

namespace server {

ReplayVerifier gameReplayVerifier(const std::filesystem::path& content, std::size_t maxReplayBytes) {
    ReplayVerifier v;
    v.contentHash = replay::contentHash(content);
    v.contentOf = [](std::span<const std::uint8_t> bytes) -> std::optional<std::string> {
        replay::ParsedReplay parsed;
        std::string error;
        // Bytes that do not parse give no hash at all, and the parser's message is dropped.
        if (!replay::parseReplay(bytes, parsed, error)) return std::nullopt;
        return parsed.header.contentHash;
    };
    // Captured by value, because the verifier is returned and its callbacks run after these
    // parameters are gone.
    v.simulate = [content, maxReplayBytes](std::span<const std::uint8_t> bytes) {
        replay::SimulateOptions options;
        options.contentRoot = content;
        options.maxBytes = maxReplayBytes;
        const replay::ReplayCheck check = replay::simulate(bytes, options);
        ReplayVerifier::Result r;
        r.ok = check.ok;
        r.error = check.error;
        r.level = check.run.level;
        r.score = check.run.score;
        r.wave = check.run.wave;
        r.kills = check.run.kills;
        r.gameTime = check.run.gameTime;
        r.frames = check.run.frames;
        return r;
    };
    return v;
}

}  // namespace server
