#pragma once
#include "engine/core/Behaviour.h"

// Marks a decorative bullet in the front end's art; it has no behaviour of its own.
class P_bullet : public engine::Behaviour {
    HORDE_TYPE(P_bullet)
public:
    static void describe(engine::Schema<P_bullet>& s);
};
