#pragma once
// An engine with one live scene, and a behaviour whose operations bindings can call, for UI tests.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Event.h"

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

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine.log().setEcho(false);
        engine.scenes().registerScene("Test", [](engine::Scene&, std::string&) { return true; });
        engine.scenes().loadScene("Test");
        scene = engine.scenes().activeScene();
        ASSERT_NE(scene, nullptr);
        counter = &make("Listener").addComponent<Counter>();
    }

    engine::GameObject& make(const std::string& name, engine::GameObject* parent = nullptr) {
        return *scene->createObject(name, parent ? &parent->transform() : nullptr);
    }

    /// A binding of `event` to the listener's operation.
    void bind(engine::Event& event, const char* op, engine::Value arg = {}) {
        event.bindings.push_back({&counter->gameObject(), "Counter", op, arg});
    }

    std::string logText() {
        std::string all;
        for (const auto& line : engine.log().drain()) all += line + "\n";
        return all;
    }

    engine::Engine engine;
    engine::Scene* scene = nullptr;
    Counter* counter = nullptr;
};

}  // namespace uitest
