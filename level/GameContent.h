#pragma once
// Readies an engine for the game's level data; every program and test that loads shipped scenes calls it.
#include <filesystem>
#include <string>

namespace engine { class Engine; }

/// The content folder the programs ship with (the source tree's content/, named by the build).
std::filesystem::path gameContentRoot();

/// Registers every engine, level and front-end type, makes gameContentRoot() the engine's content folder,
/// points the scene manager at its scenes/ and build list, loads the animator controllers of
/// content/animators and, once per process, the deployment settings of content/deployment.json. False
/// with a message naming the file when
/// the content cannot be read; the engine is still usable for scenes that need none of it.
bool installGameContent(engine::Engine& engine, std::string& error);
