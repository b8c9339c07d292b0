#pragma once
// What the game does when its window loses the focus: a level in play opens its game-over and pause
// screen, as the pause keys would, so the player comes back to a paused game. Menus and overlays go on.

namespace engine { class Engine; }

/// Activates the first object named "GameOver" (inactive ones included, in scene order) of the loaded
/// scenes whose names start with "Level", when it is inactive; true when it did. Nothing outside a level, when
/// the level has no such object, or when it is already open.
bool pauseOnFocusLoss(engine::Engine& engine);
