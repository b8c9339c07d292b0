#pragma once
// Where the game keeps the player's files: `$XDG_DATA_HOME/horde`, or `~/.local/share/horde` when that
// variable is unset or not an absolute path (the XDG rules ignore relative values).
#include <filesystem>

namespace engine {

/// The folder, whether or not it exists yet.
std::filesystem::path userDataPath();

/// The folder, made (readable by its owner only) when missing; throws std::filesystem::filesystem_error
/// naming the folder when it cannot be made.
std::filesystem::path ensureUserDataPath();

}  // namespace engine
