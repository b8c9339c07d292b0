#pragma once
// A test behaviour that cannot work without a Probe beside it on its object.
#include "engine/core/Behaviour.h"
#include "engine/data/Probe.h"

namespace datatest {

class Fitted : public engine::Behaviour {
    HORDE_TYPE(Fitted)
public:
    static void describe(engine::Schema<Fitted>& s) { s.inherit<engine::Behaviour>().needs<engine::Probe>(); }
};

}  // namespace datatest
