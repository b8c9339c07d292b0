#pragma once
// The shared set-up of the data tests: an engine whose content root is the fixtures folder, with the
// loader installed and the test types registered.
#include <gtest/gtest.h>

#include "AllKinds.h"
#include "Fitted.h"
#include "Needy.h"
#include "Swatch.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/SceneLoader.h"

namespace datatest {

class DataTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::TypeRegistry::global().add<AllKinds>().add<Swatch>().add<Needy>().add<Fitted>();
        engine.log().setEcho(false);
        engine::AssetRegistry::of(engine).setContentRoot(HORDE_TEST_FIXTURES);
        engine::SceneLoader::install(engine);
    }

    /// Loads a fixture scene and fails the test when it is refused.
    engine::Scene& load(const char* name) {
        engine::AsyncOperation op = engine.scenes().loadScene(name);
        EXPECT_TRUE(op.ok()) << op.error();
        engine::Scene* s = engine.scenes().getSceneByName(name);
        if (!s) throw std::runtime_error(std::string("scene ") + name + " did not load: " + op.error());
        return *s;
    }

    static engine::GameObject* child(engine::GameObject* o, std::size_t i) {
        engine::Transform* t = o ? o->transform().child(i) : nullptr;
        return t ? &t->gameObject() : nullptr;
    }

    engine::Engine engine;
};

}  // namespace datatest
