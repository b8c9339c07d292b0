#pragma once
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Value.h"

namespace engine {

class GameObject;

/// One binding of an event: the operation `op` of the component of type `component` on `target`,
/// called with `arg` (ignored by operations without a parameter). The target reads null once destroyed.
struct Binding {
    Ref<GameObject> target;
    std::string component;
    std::string op;
    Value arg;
};

// An event that level data binds to operations (a button's click, say). Invoking it calls every binding
// in order; a binding whose target (destroyed, say), component or operation is missing is logged and
// skipped.
class Event {
public:
    std::vector<Binding> bindings;

    void invoke() const;
    bool empty() const { return bindings.empty(); }
};

}  // namespace engine
