#pragma once
// An engine with quiet logging, a scene made in code and loaded, and frames of one fixed length: the
// start of most engine and level tests. `load` builds the scene; `frames` and `run` step it.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace testsupport {

class EngineTest : public ::testing::Test {
public:
    static constexpr float kPhysicsStep = 1.0f / 50.0f;   ///< One frame, one physics step [s].
    static constexpr float kDisplayFrame = 1.0f / 60.0f;  ///< A frame at the display's rate [s].

protected:
    /// Frames of `step` seconds [> 0].
    explicit EngineTest(float step = kPhysicsStep) : step_(step) {}

    void SetUp() override { engine.log().setEcho(false); }

    /// Registers the scene `name` made by `build` and loads it; a failed load fails the test.
    void load(std::function<void(engine::Scene&)> build, const std::string& name = "T");
    /// Loads an empty scene "Test" (objects come later from `make`); the scene, null when it failed.
    engine::Scene* loadEmpty() {
        load([](engine::Scene&) {}, "Test");
        return engine.scenes().activeScene();
    }
    /// The active scene.
    engine::Scene& scene() { return *engine.scenes().activeScene(); }
    /// A new object in the active scene, under `parent` when given.
    engine::GameObject& make(const std::string& name, engine::GameObject* parent = nullptr);

    /// Steps `n` frames.
    void frames(int n);
    /// Steps frames for about `seconds` of game time.
    void run(float seconds);
    /// Steps frames until `done` holds, for at most `seconds`; whether it held.
    bool runUntil(float seconds, const std::function<bool()>& done);
    /// Game time [s].
    double now() { return engine.time().time(); }

    /// Warnings and errors logged since the last call, one a line.
    std::string logText();

    float step() const { return step_; }

    engine::Engine engine;

private:
    float step_;
};

}  // namespace testsupport
