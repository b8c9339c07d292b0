#pragma once
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

// Swaps two groups of objects from button bindings (a panel and the one that replaces it).
class fadeOutObjects : public engine::Behaviour {
    HORDE_TYPE(fadeOutObjects)
public:
    std::vector<engine::Ref<engine::GameObject>> ObjectsToHide;   ///< Off on `HideObjects`, on on `ShowObjects`. Level data.
    std::vector<engine::Ref<engine::GameObject>> ObjectsToShow;   ///< On on `HideObjects`, off on `ShowObjects`. Level data.

    void HideObjects();   ///< `ObjectsToHide` off, then `ObjectsToShow` on.
    void ShowObjects();   ///< `ObjectsToHide` on, then `ObjectsToShow` off.

    static void describe(engine::Schema<fadeOutObjects>& s);
};
