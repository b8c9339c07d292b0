#pragma once
#include "engine/core/Behaviour.h"

// Marks an object that belongs to one phone platform's build only; this game is never that build, so the
// object switches itself off at start on every device.
class onlyOnIOS : public engine::Behaviour {
    HORDE_TYPE(onlyOnIOS)
public:
    static void describe(engine::Schema<onlyOnIOS>& s);

protected:
    void onStart() override;
};
