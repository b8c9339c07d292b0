#pragma once
// Readies an engine for the game's level data; every program and test that loads shipped scenes calls it.
#include <filesystem>
#include <string>
#include <vector>

namespace engine { class Engine; }

/// The folders a program looks in for its content, in order: <prefix>/share/horde beside the running
/// program's bin/ (an installed copy), then the source tree's content/ the build named.
std::vector<std::filesystem::path> gameContentCandidates();

/// The first of gameContentCandidates() that holds a scenes/ folder; empty when none does.
std::filesystem::path gameContentRoot();

/// The message for a missing content folder, naming every folder tried.
std::string gameContentMissing();

/// Registers every engine, level and front-end type, makes gameContentRoot() the engine's content folder,
/// points the scene manager at its scenes/ and build list, loads the animator controllers of
/// content/animators and, once per process, the deployment settings of content/deployment.json. False
/// with a message naming the file when
/// the content cannot be read; the engine is still usable for scenes that need none of it.
bool installGameContent(engine::Engine& engine, std::string& error);
/// The same with the content of `root` (a folder holding scenes/).
bool installGameContent(engine::Engine& engine, const std::filesystem::path& root, std::string& error);
