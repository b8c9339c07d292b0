#pragma once
// An engine with one live scene, for tests of render components.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace rendertest {

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine.log().setEcho(false);
        engine.scenes().registerScene("Test", [](engine::Scene&, std::string&) { return true; });
        engine.scenes().loadScene("Test");
        scene = engine.scenes().activeScene();
        ASSERT_NE(scene, nullptr);
    }

    engine::GameObject& make(const std::string& name, engine::GameObject* parent = nullptr) {
        return *scene->createObject(name, parent ? &parent->transform() : nullptr);
    }

    /// Warnings and errors logged since the last call, joined.
    std::string logText() {
        std::string all;
        for (const auto& line : engine.log().drain()) all += line + "\n";
        return all;
    }

    engine::Engine engine;
    engine::Scene* scene = nullptr;
};

}  // namespace rendertest
