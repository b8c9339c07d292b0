#pragma once
// A test asset: a colour with a fallback, so asset files can be checked for values and for one asset
// naming another.
#include <glm/vec4.hpp>

#include "engine/data/Asset.h"

namespace datatest {

class Swatch : public engine::Asset {
    HORDE_TYPE(Swatch)
public:
    glm::vec4 tint{1.0f};
    float gloss = 0.0f;
    Swatch* fallback = nullptr;

    static void describe(engine::Schema<Swatch>& s) {
        s.inherit<engine::Asset>();
        s.field("tint", &Swatch::tint).field("gloss", &Swatch::gloss).field("fallback", &Swatch::fallback);
    }
};

}  // namespace datatest
