/*
 * Checks how the device decides that it is a television, which shows as DoesNotHaveTouch, and
 * where its model name comes from. Either "ATF" in the model name or the Television UI mode is
 * enough. The first question fixes the answer for that engine's device, so name and mode must be
 * set before it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/input/Device.h"
#include "tests/support/TempFolder.h"

using namespace engine;

TEST(DeviceTelevisionTest, ModelNameAndUiMode) {
    struct Case { const char* model; UiMode mode; bool television; };
    const Case cases[] = {
        {"ATF", UiMode::Normal, true},
        {"Set-top XATF2", UiMode::Normal, true},
        {"atf box", UiMode::Normal, false},   // the test is case-sensitive
        {"PC", UiMode::Television, true},
        {"ATF", UiMode::Television, true},
        {"PC", UiMode::Normal, false},
        {"PC", UiMode::Undefined, false},
        {"Tablet", UiMode::Desk, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // A new engine for each row, since the answer is kept once asked: with a shared one, the
        // first row's true would carry into the rows that expect false.
        Engine e;
        Device& d = Device::get();
        d.setModelName(c.model);
        d.setUiMode(c.mode);
        EXPECT_EQ(Device::DoesNotHaveTouch(), c.television);
    }
}

TEST(DeviceTelevisionTest, DecidedOnceUntilReset) {
    Engine e;
    Device& d = Device::get();
    d.setModelName("PC");
    EXPECT_FALSE(Device::DoesNotHaveTouch());

    d.setModelName("ATF");
    d.setUiMode(UiMode::Television);
    EXPECT_FALSE(Device::DoesNotHaveTouch()) << "changes after the first use change nothing";
    EXPECT_EQ(d.modelName(), "ATF");

    d.resetTelevisionTest();
    EXPECT_TRUE(Device::DoesNotHaveTouch());
    d.setModelName("PC");
    d.setUiMode(UiMode::Normal);
    EXPECT_TRUE(Device::DoesNotHaveTouch());
}

TEST(DeviceModelName, ReadFromTheMachineElsePC) {
    const testsupport::TempFolder dir("horde-device");
    struct Case { const char* content; const char* expected; };
    const Case cases[] = {{"  Box ATF 3\n", "Box ATF 3"}, {"\n", "PC"}, {nullptr, "PC"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const auto file = dir / "product_name";
        // The last row writes no file, so the one left by the row before must go, or its content
        // would be read instead. A file holding only a newline trims to nothing and also gives
        // "PC".
        std::filesystem::remove(file);
        if (c.content) std::ofstream(file) << c.content;
        Engine e;
        Device& d = Device::get();
        d.setProductNameFile(file.string());
        EXPECT_EQ(d.modelName(), c.expected);
        EXPECT_EQ(Device::DoesNotHaveTouch(), std::string(c.expected).find("ATF") != std::string::npos);
    }
}
