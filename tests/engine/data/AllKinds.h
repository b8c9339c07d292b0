#pragma once
// A test behaviour with one reflected field of every kind (and lists of several), and counters of its
// onEnable / onDisable, for the loader, instantiate and the JSON codec.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "Swatch.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/data/Probe.h"

namespace datatest {

class AllKinds : public engine::Behaviour {
    HORDE_TYPE(AllKinds)
public:
    bool flag = false;
    int whole = 0;
    std::int64_t big = 0;
    float ratio = 0.0f;
    double precise = 0.0;
    std::string text;
    glm::vec2 uv{0.0f};
    glm::vec3 point{0.0f};
    glm::vec4 colour{0.0f};
    glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Ref<engine::GameObject> other;
    engine::Ref<engine::Probe> probe;
    Swatch* swatch = nullptr;
    engine::Event signal;
    std::vector<float> weights;
    std::vector<std::string> names;
    std::vector<engine::Ref<engine::GameObject>> things;
    std::vector<Swatch*> swatches;

    int enables = 0;    ///< onEnable calls seen (not reflected).
    int disables = 0;   ///< onDisable calls seen (not reflected).

    static void describe(engine::Schema<AllKinds>& s);

protected:
    void onEnable() override { ++enables; }
    void onDisable() override { ++disables; }
};

}  // namespace datatest
