#pragma once
// An engine with one live scene, for tests of render components.
#include "tests/support/EngineTest.h"

namespace rendertest {

class RenderFixture : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_NE(scene = loadEmpty(), nullptr);
    }

    engine::Scene* scene = nullptr;
};

}  // namespace rendertest
