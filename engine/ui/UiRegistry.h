#pragma once
// The event systems and the live selectable controls of one engine. Each engine keeps its own, so two
// engines on one thread (the game and a replay re-simulated beside it, a test and a bot) never select or
// find each other's controls.
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class EventSystem;
class Selectable;

class UiRegistry : public EngineSystem {
public:
    /// The current engine's, made on first use; null when no engine exists.
    static UiRegistry* current();

    std::vector<EventSystem*> eventSystems;   ///< In the order they were made.
    std::vector<Selectable*> selectables;     ///< Live ones, in the order they went live.
};

}  // namespace engine
