#pragma once
// An engine with one live scene, and a behaviour whose operations bindings can call, for UI tests.
#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "tests/support/EngineTest.h"

namespace uitest {

/// Counts the calls its bindings make.
class Counter : public engine::Behaviour {
    HORDE_TYPE(Counter)
public:
    int hits = 0;
    int total = 0;
    void Hit() { ++hits; }
    void Add(int n) { total += n; }
    static void describe(engine::Schema<Counter>& s) {
        s.inherit<engine::Behaviour>();
        s.op("Hit", &Counter::Hit).op("Add", &Counter::Add);
    }
};

class UiFixture : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_NE(scene = loadEmpty(), nullptr);
        counter = &make("Listener").addComponent<Counter>();
    }

    /// A binding of `event` to the listener's operation.
    void bind(engine::Event& event, const char* op, engine::Value arg = {}) {
        event.bindings.push_back({&counter->gameObject(), "Counter", op, arg});
    }

    engine::Scene* scene = nullptr;
    Counter* counter = nullptr;
};

}  // namespace uitest
