#pragma once
#include "engine/core/Behaviour.h"

// Marks the text that names the remote's controls on a set-top box's help page; it changes nothing, so a
// level may carry it wherever the remote's hint stands.
class AppleTvControlsText : public engine::Behaviour {
    HORDE_TYPE(AppleTvControlsText)
public:
    static void describe(engine::Schema<AppleTvControlsText>& s);
};
