// The player's settings keep to keys of their own in the preference store, survive a reopened store, and
// read as their defaults when missing or out of range.
#include <gtest/gtest.h>

#include "services/PlayerSettings.h"
#include "services/PreferenceStore.h"
#include "tests/support/TempFolder.h"

namespace {

using services::PlayerSettings;
using services::PreferenceStore;

TEST(PlayerSettings, ARoundTripThroughTheStoreKeepsEverySettingUnderItsOwnKey) {
    testsupport::TempFolder home{"player-settings"};
    const auto file = home.asDataHome();
    EXPECT_EQ(PlayerSettings::load(), PlayerSettings{}) << "a fresh store gives the defaults";

    PlayerSettings s;
    // Volume 40, full screen on, and shake and flashes off all differ from the defaults, so a
    // field that was not saved or loaded would fail the comparison below.
    s.volume = 40;
    s.fullScreen = true;
    s.screenShake = false;
    s.flashes = false;
    s.safePalette = true;
    // The counter is shared by the whole process and earlier saves may have moved it, so only the
    // step of one is checked.
    const auto before = PlayerSettings::revision();
    EXPECT_TRUE(s.save());
    EXPECT_EQ(PlayerSettings::revision(), before + 1);
    EXPECT_EQ(PlayerSettings::load(), s);

    // A second store on the same file shows that the values were written out. The fallback of -1
    // matches no expected value, so a missing key fails too.
    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.getInt("SettingVolume", -1), 40);
    EXPECT_EQ(reopened.getInt("SettingFullScreen", -1), 1);
    EXPECT_EQ(reopened.getInt("SettingScreenShake", -1), 0);
    EXPECT_EQ(reopened.getInt("SettingFlashes", -1), 0);
    EXPECT_EQ(reopened.getInt("SettingSafePalette", -1), 1);
    EXPECT_FALSE(reopened.hasKey("GAME_CREDITS")) << "settings touch no game state";
}

TEST(PlayerSettings, MissingOrOutOfRangeValuesReadAsTheirDefaults) {
    testsupport::TempFolder home{"player-settings-bad"};
    home.asDataHome();
    PreferenceStore& store = PreferenceStore::instance();
    struct Case { const char* key; int value; };
    for (const Case& c : {Case{"SettingVolume", 101}, Case{"SettingVolume", -5}, Case{"SettingFlashes", 2},
                          Case{"SettingFullScreen", -1}, Case{"SettingScreenShake", 7}, Case{"SettingSafePalette", 9}}) {
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.value));
        store.setInt(c.key, c.value);
        EXPECT_EQ(PlayerSettings::load(), PlayerSettings{});
        // Puts the key back to its default (100 for the volume, 1 for flashes and shake, 0 for the
        // others), so that each round tests one bad value alone. Left at 2, for example,
        // SettingFlashes would still be bad while SettingFullScreen is tried.
        store.setInt(c.key, c.key == std::string("SettingVolume") ? 100 : c.key == std::string("SettingFlashes") ||
                                                                             c.key == std::string("SettingScreenShake") ? 1 : 0);
    }
    store.setString("SettingVolume", "loud");
    EXPECT_EQ(PlayerSettings::load().volume, PlayerSettings::kDefaultVolume) << "a text where a number belongs";
    PlayerSettings s;
    s.volume = 250;
    s.save();
    EXPECT_EQ(PlayerSettings::load().volume, 100) << "saved within range";
}

}  // namespace
