#pragma once
// Readies an engine for the game's level data; every program and test that loads shipped scenes calls it.
#include <string>

namespace engine { class Engine; }

/// Registers every engine and level type, points the scene manager at content/scenes and its build list,
/// and loads the animator controllers of content/animators. False with a message naming the file when
/// the content cannot be read; the engine is still usable for scenes that need none of it.
bool installGameContent(engine::Engine& engine, std::string& error);
