#pragma once
// A test behaviour whose level data is required: a scene must give its light, its drops and its word.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"

namespace datatest {

class Needy : public engine::Behaviour {
    HORDE_TYPE(Needy)
public:
    engine::Ref<engine::GameObject> Light;
    std::vector<engine::Ref<engine::GameObject>> drops;
    std::string word;
    int spare = 0;

    static void describe(engine::Schema<Needy>& s) {
        s.inherit<engine::Behaviour>();
        s.field("Light", &Needy::Light).required().field("drops", &Needy::drops).required();
        s.field("word", &Needy::word).required().field("spare", &Needy::spare);
    }
};

}  // namespace datatest
