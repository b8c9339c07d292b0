// The on-screen stick and buttons make way while keys or a pad are in use and come back for a pointer.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "level/hud/OnScreenControlsFade.h"

namespace {

// Builds a small scene in code and checks how OnScreenControlsFade scales the alpha of the
// controls listed in its Controls field. The fixture makes a HUD with a listed stick, a text under
// that stick and an unlisted weapon bar, each with its own tint. The tests then report an input
// kind, step the engine by fixed frames and read both shown() and the resulting alphas. One fade
// lasts 0.2 s, which is four frames of 0.05 s.
constexpr float kFrame = 0.05f;

class OnScreenControlsFadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        e.log().setEcho(false);
        e.scenes().setBuildList({"Level"});
        // The builder runs inside loadScene, so the component pointers it captures are set only
        // after that call in SetUp.
        e.scenes().registerScene("Level", [&](engine::Scene& s, std::string&) {
            engine::GameObject* hud = s.createObject("HUD");
            engine::GameObject* stick = s.createObject("Stick", &hud->transform());
            stickImage = &stick->addComponent<engine::Image>();
            stickImage->color = {1, 1, 1, 0.25f};
            engine::GameObject* label = s.createObject("Label", &stick->transform());
            labelText = &label->addComponent<engine::Text>();
            labelText->color = {1, 1, 1, 1};
            engine::GameObject* bar = s.createObject("WeaponBar", &hud->transform());
            barImage = &bar->addComponent<engine::Image>();
            barImage->color = {0, 0, 0, 0.8f};
            fade = &hud->addComponent<OnScreenControlsFade>();
            fade->Controls = {stick};
            fade->fadeSeconds = 0.2f;
            return true;
        });
        e.scenes().loadScene("Level");
        e.frame(kFrame);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kFrame);
    }

    engine::Engine e;
    OnScreenControlsFade* fade = nullptr;
    engine::Image* stickImage = nullptr;
    engine::Text* labelText = nullptr;
    engine::Image* barImage = nullptr;
};

TEST_F(OnScreenControlsFadeTest, KeysOrAPadFadeThemOutAndAPointerBringsThemBack) {
    EXPECT_EQ(fade->shown(), 1.0f) << "shown until a device says otherwise";
    EXPECT_FLOAT_EQ(stickImage->color.a, 0.25f);

    for (engine::InputKind kind : {engine::InputKind::Keys, engine::InputKind::Pad}) {
        SCOPED_TRACE(static_cast<int>(kind));
        engine::Input::get().noteInputKind(kind);
        // Two frames are 0.1 s of a 0.2 s fade, so shown() is 0.5 and the stick's alpha is 0.25 *
        // 0.5 = 0.125.
        frames(2);
        EXPECT_NEAR(fade->shown(), 0.5f, 1e-4f) << "half way after half the fade";
        EXPECT_NEAR(stickImage->color.a, 0.125f, 1e-4f) << "each tint keeps its own share";
        EXPECT_NEAR(labelText->color.a, 0.5f, 1e-4f) << "children fade with their control";
        // Five frames in all, one more than the fade needs, so rounding in the summed steps cannot
        // leave a remainder and the exact comparison with 0 holds.
        frames(3);
        EXPECT_EQ(fade->shown(), 0.0f);
        EXPECT_EQ(stickImage->color.a, 0.0f);
        EXPECT_FLOAT_EQ(barImage->color.a, 0.8f) << "what is not listed stays";

        engine::Input::get().noteInputKind(engine::InputKind::Pointer);
        frames(5);
        EXPECT_EQ(fade->shown(), 1.0f);
        EXPECT_FLOAT_EQ(stickImage->color.a, 0.25f);
        EXPECT_FLOAT_EQ(labelText->color.a, 1.0f);
    }
}

TEST_F(OnScreenControlsFadeTest, AFadeRunsOnRealTimeSoAPauseDoesNotHoldIt) {
    // At scale 0 scaled time stands still, so a fade driven by it would stay at 1.
    e.time().setTimeScale(0.0f);
    engine::Input::get().noteInputKind(engine::InputKind::Keys);
    frames(5);
    EXPECT_EQ(fade->shown(), 0.0f);
}

}  // namespace
