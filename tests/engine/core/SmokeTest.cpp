/*
 * Builds a one-object scene, runs a single frame and checks the order of the callbacks, from load
 * to late update.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

using namespace engine;
using enginetest::Journal;
using enginetest::Recorder;

TEST(Smoke, LoadsAndRuns) {
    Engine e;
    Journal j;
    Recorder::journal = &j;
    e.scenes().registerScene("S", [](Scene& s, std::string&) {
        GameObject* a = s.createObject("A");
        a->addComponent<Recorder>().logUpdates = true;
        return true;
    });
    ASSERT_TRUE(e.scenes().loadScene("S").ok());
    e.frame(1.0f / 50.0f);
    EXPECT_EQ(j.take(), (std::vector<std::string>{"A.onLoad", "A.onEnable", "A.onStart", "A.fixedUpdate", "A.update", "A.lateUpdate"}));
    // `j` is destroyed before `e`, whose teardown can still reach the Recorder.
    Recorder::journal = nullptr;
}
