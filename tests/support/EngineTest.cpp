/*
 * Registers and loads a scene built in code, then steps the engine by step_ seconds a frame;
 * objects can be made only once a scene is active.
 */
#include "tests/support/EngineTest.h"

#include <cmath>

#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace testsupport {

void EngineTest::load(std::function<void(engine::Scene&)> build, const std::string& name) {
    // The loader keeps its own copy of the builder, so it outlives this call.
    engine.scenes().registerScene(name, [build](engine::Scene& s, std::string&) {
        build(s);
        return true;
    });
    const engine::AsyncOperation op = engine.scenes().loadScene(name);
    ASSERT_TRUE(op.ok()) << op.error();
}

engine::GameObject& EngineTest::make(const std::string& name, engine::GameObject* parent) {
    return *scene().createObject(name, parent ? &parent->transform() : nullptr);
}

void EngineTest::frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(step_);
}

// Rounding keeps a quotient just under a whole number from losing a frame: 0.5 s at 1/60 gives 30.
void EngineTest::run(float seconds) { frames(static_cast<int>(std::lround(seconds / step_))); }

bool EngineTest::runUntil(float seconds, const std::function<bool()>& done) {
    const auto n = static_cast<int>(std::lround(seconds / step_));
    for (int i = 0; i < n; ++i) {
        if (done()) return true;
        engine.frame(step_);
    }
    // The last frame may have met the condition; with zero frames this is the only check.
    return done();
}

std::string EngineTest::logText() {
    std::string all;
    for (const auto& line : engine.log().drain()) all += line + "\n";
    return all;
}

}  // namespace testsupport
