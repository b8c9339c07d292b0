#pragma once
// A tiny behaviour for trying level data: one field of the common kinds and three operations, so that
// content tests, the console and level designers can check values, references and bindings without any
// game code. It does nothing on its own.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"

namespace engine {

class Probe : public Behaviour {
    HORDE_TYPE(Probe)
public:
    int count = 0;                    ///< Raised by Poke, set by Add [any integer].
    float speed = 1.0f;               ///< A real number to try float fields [any].
    std::string label;                ///< What Label answers.
    glm::vec3 offset{0.0f};           ///< A vector to try 3-vector fields [world units].
    Ref<GameObject> target;           ///< An object reference to try {"ref"} and {"prefab"} forms.
    std::vector<int> numbers;         ///< A list to try list fields.
    Event onPoke;                     ///< Invoked by Poke, before the count rises.

    /// Invokes onPoke, then raises count by 1.
    void Poke();
    /// Adds `n` to count; answers the new count.
    int Add(int n);
    /// Answers label.
    std::string Label();

    static void describe(Schema<Probe>& s);
};

}  // namespace engine
