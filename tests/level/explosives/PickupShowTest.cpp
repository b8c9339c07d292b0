// A pickup's model bobs, spins and blinks through its last seconds; each return from the pool starts afresh.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "level/pickups/PickupShow.h"

namespace {

// Steps a pickup's model through its life in frames of 0.05 s and samples its height, visibility
// and glow. The fixture loads the scene and runs one frame; visibleAt() then moves time forward to
// a given age and reports whether the model shows. The tests share that running clock, so ages
// must be asked for in rising order unless the clock is reset.
constexpr float kFrame = 0.05f;

class PickupShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        e.log().setEcho(false);
        e.scenes().setBuildList({"Level"});
        e.scenes().registerScene("Level", [&](engine::Scene& s, std::string&) {
            pickup = s.createObject("Credit");
            model = s.createObject("Model", &pickup->transform());
            model->transform().setLocalPosition({0, -1.4f, 0});
            body = &model->addComponent<engine::MeshRenderer>();
            // A renderer below the model's own, to show that blinking and glow reach the children
            // too.
            engine::GameObject* arm = s.createObject("Arm", &model->transform());
            arm_ = &arm->addComponent<engine::MeshRenderer>();
            show = &model->addComponent<PickupShow>();
            // Blinking starts at 3 s, and at two blinks a second each on or off phase lasts 0.25
            // s, or 5 frames.
            show->lifetime = 4.0f;
            show->blinkSeconds = 1.0f;
            show->blinkRate = 2.0f;
            return true;
        });
        e.scenes().loadScene("Level");
        e.frame(kFrame);
    }
    /// Runs to `seconds` after the pickup came into play and says whether the model showed then.
    bool visibleAt(float seconds) {
        // The half frame keeps rounding in the summed clock from adding or dropping a frame. An
        // age already passed runs no frame and reports the present state.
        while (clock_ + kFrame / 2 < seconds) {
            e.frame(kFrame);
            clock_ += kFrame;
        }
        EXPECT_EQ(body->enabled(), arm_->enabled()) << "the model's parts blink together";
        return body->enabled();
    }

    engine::Engine e;
    engine::GameObject* pickup = nullptr;
    engine::GameObject* model = nullptr;
    engine::MeshRenderer* body = nullptr;
    engine::MeshRenderer* arm_ = nullptr;
    PickupShow* show = nullptr;
    // Starts at one frame because SetUp has already run one.
    float clock_ = kFrame;
};

TEST_F(PickupShowTest, ItBobsAroundWhereItLiesAndBlinksOnlyInItsLastSeconds) {
    float low = 1e9f, high = -1e9f;
    // Stops short of 3 s, where blinking begins.
    for (float t = 0.1f; t < 2.9f; t += kFrame) {
        EXPECT_TRUE(visibleAt(t)) << t;
        low = std::min(low, model->transform().localPosition().y);
        high = std::max(high, model->transform().localPosition().y);
    }
    // The full swing is twice the bob height; the tolerance covers peaks that fall between frames.
    EXPECT_NEAR(high - low, 2 * show->bobHeight, 0.02f);
    EXPECT_NEAR((high + low) / 2, -1.4f, 0.02f);
    EXPECT_EQ(pickup->transform().localPosition(), glm::vec3(0.0f)) << "the pickup itself stays put";

    // Last second, two blinks a second: on, off, on, off.
    EXPECT_TRUE(visibleAt(3.1f));
    // The samples at 3.1, 3.4, 3.6 and 3.9 s each fall inside a phase, away from the switches at
    // 3.25, 3.5 and 3.75 s.
    EXPECT_FALSE(visibleAt(3.4f));
    EXPECT_TRUE(visibleAt(3.6f));
    EXPECT_FALSE(visibleAt(3.9f));

    // Back from the pool: shown, and a whole lifetime ahead again.
    pickup->setActive(false);
    pickup->setActive(true);
    // Zero, not one frame: no frame has run since the return, so the next check sees what
    // reactivation alone did to a model last seen hidden.
    clock_ = 0.0f;
    EXPECT_TRUE(visibleAt(0.0f));
    EXPECT_TRUE(visibleAt(2.5f));
}

TEST_F(PickupShowTest, ItGlowsInItsOwnColourAndPulses) {
    show->glowColor = glm::vec3(0.5f, 0.4f, 0.0f);
    float low = 1e9f, high = 0.0f;
    for (float t = 0.1f; t < 2.0f; t += kFrame) {
        // Called to advance time; the result is not needed, as the loop ends before any blinking.
        visibleAt(t);
        EXPECT_EQ(body->emission, arm_->emission) << "the whole model glows";
        EXPECT_GT(body->emission.r, 0.0f);
        EXPECT_FLOAT_EQ(body->emission.b, 0.0f) << "in its own colour";
        low = std::min(low, body->emission.r);
        high = std::max(high, body->emission.r);
    }
    EXPECT_GT(high - low, 0.2f) << "it pulses";
    // The glow colour's red, 0.5, is the ceiling of the pulse.
    EXPECT_LE(high, 0.5f + 1e-4f);
}

}  // namespace
