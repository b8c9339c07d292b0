#pragma once
// Readies an engine for the game's level data; every program and test that loads shipped scenes calls it.
#include <string>

namespace engine { class Engine; }

/// Registers every engine, level and front-end type, points the scene manager at content/scenes and its
/// build list, loads the animator controllers of content/animators and, once per process, the deployment
/// settings of content/deployment.json. False with a message naming the file when
/// the content cannot be read; the engine is still usable for scenes that need none of it.
bool installGameContent(engine::Engine& engine, std::string& error);
