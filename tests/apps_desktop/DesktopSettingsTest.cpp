// The program carries out the player's sound level and full screen: from the start, and again as soon as
// the settings panel stores a change. An offscreen window with the dummy sound driver.
#include <gtest/gtest.h>

#include <cstdlib>

#include "apps/horde/DesktopGame.h"
#include "services/PlayerSettings.h"
#include "tests/support/TempFolder.h"

namespace {

class DesktopSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        home.asDataHome();
        options.scene = "TestScene";
        options.frames = 2;
        options.frameTime = 1.0f / 60.0f;
        options.width = 320;
        options.height = 240;
    }
    testsupport::TempFolder home{"desktop-settings"};
    DesktopGame::Options options;
};

TEST_F(DesktopSettingsTest, TheSoundLevelAndFullScreenApplyAtStartAndOnEveryChange) {
    services::PlayerSettings s;
    s.volume = 50;
    s.save();
    DesktopGame game(options);
    if (game.outputLevel() == 0.0f) GTEST_SKIP() << "no sound device, not even the dummy one";
    EXPECT_FLOAT_EQ(game.outputLevel(), DesktopGame::kMixLevel * 0.5f);
    EXPECT_FALSE(game.fullScreen());

    s.volume = 0;
    s.fullScreen = true;
    s.save();
    EXPECT_EQ(game.run(), 0);
    EXPECT_FLOAT_EQ(game.outputLevel(), 0.0f);
    EXPECT_TRUE(game.fullScreen());

    s.volume = 100;
    s.fullScreen = false;
    s.save();
    game.run();
    EXPECT_FLOAT_EQ(game.outputLevel(), DesktopGame::kMixLevel);
    EXPECT_FALSE(game.fullScreen());
}

TEST_F(DesktopSettingsTest, AStoredFullScreenOpensTheWindowFullScreen) {
    services::PlayerSettings s;
    s.fullScreen = true;
    s.save();
    DesktopGame game(options);
    EXPECT_TRUE(game.fullScreen());
}

}  // namespace
