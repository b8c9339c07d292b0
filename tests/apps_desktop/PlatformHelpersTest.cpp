// The desktop helpers around the loop: opening web addresses without a shell, the player's data folder,
// and the frame pacing the loop picks for a target frame rate.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/platform/AppLoop.h"
#include "engine/platform/OpenUrl.h"
#include "engine/platform/UserDataPath.h"
#include "tests/support/TempFolder.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

std::string readWhenWritten(const fs::path& file) {
    // The opener runs detached from the game; give it time to write (a generous wait, not a measure).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(file) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(OpenUrl, TheAddressReachesTheOpenerAsOneUntouchedArgument) {
    testsupport::TempFolder dir("horde-openurl");
    const fs::path recorder = dir.path() / "recorder";
    const fs::path out = dir.path() / "args.txt";
    const fs::path pwned = dir.path() / "pwned";
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out.string() << ".tmp'\nmv '"
                            << out.string() << ".tmp' '" << out.string() << "'\n";
    fs::permissions(recorder, fs::perms::owner_all);

    // Everything a shell would act on: command substitution, separators, globs, quotes, redirection.
    const std::string url = "https://shop.example/item?id=1;touch${IFS}" + pwned.string() +
                            "&x=$(touch${IFS}" + pwned.string() + ")`id`*'\"<>|";
    std::string error;
    ASSERT_TRUE(openUrlWith(recorder.string(), url, &error)) << error;
    EXPECT_EQ(readWhenWritten(out), "1|" + url + "|");
    EXPECT_FALSE(fs::exists(pwned)) << "nothing in the address ran";
}

TEST(OpenUrl, OnlyWebAddressesAreOpened) {
    struct Case { const char* url; bool ok; };
    const Case cases[] = {
        {"https://example.com/store?id=com.horde", true},
        {"http://localhost:8080/", true},
        {"HTTPS://Example.com", true},
        {"", false},
        {"-h", false},
        {"--help", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=x", false},
        {"https://", false},
        {"https:///path", false},
        {"https://a b", false},
        {"https://a\nb", false},
        {"https://a\tb", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(isOpenableUrl(c.url), c.ok);
    }
    EXPECT_FALSE(isOpenableUrl("https://e.com/" + std::string(5000, 'a'))) << "absurdly long";

    std::string error;
    EXPECT_FALSE(openUrlWith("/bin/true", "-h", &error));
    EXPECT_NE(error.find("not an http or https address"), std::string::npos) << error;
}

TEST(OpenUrl, AMissingOpenerIsAFailureWithItsReason) {
    std::string error;
    EXPECT_FALSE(openUrlWith("/nonexistent/xdg-open", "https://example.com", &error));
    EXPECT_NE(error.find("/nonexistent/xdg-open"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

class EnvVar {
public:
    explicit EnvVar(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) saved_ = v;
    }
    ~EnvVar() {
        if (saved_) setenv(name_, saved_->c_str(), 1);
        else unsetenv(name_);
    }
    void set(const char* value) {
        if (value) setenv(name_, value, 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(UserDataPath, XdgDataHomeElseTheHomeFolder) {
    EnvVar xdg("XDG_DATA_HOME"), home("HOME");
    struct Case { const char* xdg; const char* home; const char* expected; };
    const Case cases[] = {
        {"/data/me", "/home/me", "/data/me/horde"},
        {nullptr, "/home/me", "/home/me/.local/share/horde"},
        {"", "/home/me", "/home/me/.local/share/horde"},
        {"relative/data", "/home/me", "/home/me/.local/share/horde"},   // relative values are invalid by the XDG rules
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        xdg.set(c.xdg);
        home.set(c.home);
        EXPECT_EQ(userDataPath(), fs::path(c.expected));
    }
}

TEST(UserDataPath, EnsureMakesTheFolderForItsOwnerOnly) {
    testsupport::TempFolder dir("horde-userdata");
    EnvVar xdg("XDG_DATA_HOME");
    xdg.set((dir.path() / "share").c_str());
    const fs::path made = ensureUserDataPath();
    EXPECT_EQ(made, dir.path() / "share" / "horde");
    ASSERT_TRUE(fs::is_directory(made));
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(ensureUserDataPath(), made) << "an existing folder is fine";
}

TEST(AppLoopPacing, TargetRateAgainstTheDisplay) {
    struct Case { int target; int refresh; int rate; bool vsync; };
    const Case cases[] = {
        {60, 60, 60, true},      // the display's own rate: the swap waits for it
        {60, 144, 60, false},    // slower than the display: the loop sleeps
        {30, 60, 30, false},
        {120, 60, 120, false},   // faster than the display: no waiting for it
        {-1, 75, 75, true},      // no target: the display's rate
        {-1, 0, 60, true},       // the display does not tell: 60, and vsync if the driver has it
        {60, 0, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " on " << c.refresh << " Hz");
        EXPECT_EQ(AppLoop::pacedRate(c.target, c.refresh), c.rate);
        EXPECT_EQ(AppLoop::wantsVsync(c.target, c.refresh), c.vsync);
    }
}

}  // namespace
