#pragma once
#include "engine/core/Behaviour.h"

// Keeps its object (with the root it hangs under) alive across scene loads: on start it hands the root
// to the engine's kept scene, so the next scene that replaces the current one leaves it standing. The
// account screen's objects live on this way under the menu and the levels.
class DontDestroy : public engine::Behaviour {
    HORDE_TYPE(DontDestroy)
public:
    static void describe(engine::Schema<DontDestroy>& s);

protected:
    void onStart() override;
};
