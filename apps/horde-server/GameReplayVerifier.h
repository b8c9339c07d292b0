#pragma once
#include <cstddef>
#include <filesystem>

#include "server/ReplayVerifier.h"

namespace server {

/// The game's headless re-simulation as the server's verifier, on the content in `content` (hashed once,
/// here): replays longer than `maxReplayBytes` are refused unread; the content hash a replay claims is read
/// from its own header.
ReplayVerifier gameReplayVerifier(const std::filesystem::path& content, std::size_t maxReplayBytes);

}  // namespace server
