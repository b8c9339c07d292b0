#pragma once
// The one place a program names every engine module whose behaviours and assets level data may use.
// Both the game and horde-sim call it before their first scene loads.

/// Registers the types of every engine module in `engine::TypeRegistry::global()`. Safe to call more
/// than once (later calls do nothing).
void registerEngineTypes();
