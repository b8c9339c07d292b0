// The real game program in a real window on a virtual display (Xvfb), played from recorded device
// events: keys and a virtual game controller go through SDL's event queue, DesktopInput and the level's
// behaviours, and the program's own report and frame grabs show what came of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <stb_image.h>

#include "tests/support/TempFolder.h"

extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

struct ProgramRun {
    int status = -1;
    std::string out, err;
    json report;   ///< The last line of standard output, parsed; null when there is none.
};

class HordeProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs xvfb)";
        fs::create_directories(dir_ / "data");
        startDisplay();
    }
    void TearDown() override {
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
        }
    }

    /// A virtual display of this test's own: Xvfb picks a free display number and writes it to a pipe,
    /// so tests running side by side never race for one.
    void startDisplay() {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x720x24",
                                         "-nolisten", "tcp"};
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "xvfb.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int spawned = posix_spawnp(&xvfb_, "Xvfb", &actions, nullptr, cargv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            xvfb_ = 0;
            FAIL() << "cannot start Xvfb";
        }
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb gave no display number; its log is in " << (dir_ / "xvfb.log");
        display_ = ":" + number;
    }

    fs::path writeScript(const std::string& name, const std::string& text) {
        const fs::path file = dir_ / name;
        std::ofstream(file) << text;
        return file;
    }

    /// Runs horde with `args` on the test's display, silent sound, and a data folder of its own.
    ProgramRun horde(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"timeout", "300", HORDE_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);

        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string kv = *e;
            if (kv.rfind("SDL_", 0) == 0 || kv.rfind("XDG_DATA_HOME=", 0) == 0 || kv.rfind("DISPLAY=", 0) == 0 ||
                kv.rfind("ASAN_OPTIONS=", 0) == 0) {
                continue;
            }
            env.push_back(kv);
        }
        env.push_back("SDL_AUDIODRIVER=dummy");
        env.push_back("DISPLAY=" + display_);
        // In sanitized builds: the X11 GL driver and SDL's desktop-bus link keep memory to the end of the
        // process, in stacks the leak checker cannot name. Our own code's leaks are checked in-process.
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        env.push_back("XDG_DATA_HOME=" + (dir_ / "data").string());
        std::vector<char*> cenv;
        for (auto& e : env) cenv.push_back(e.data());
        cenv.push_back(nullptr);

        const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        ProgramRun r;
        const int spawned = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start horde";
            return r;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        auto slurp = [](const fs::path& f) { std::ifstream in(f); std::stringstream s; s << in.rdbuf(); return s.str(); };
        r.out = slurp(out);
        r.err = slurp(err);
        std::string line, last;
        std::stringstream lines(r.out);
        while (std::getline(lines, line)) if (!line.empty()) last = line;
        if (!last.empty()) r.report = json::parse(last, nullptr, false);
        return r;
    }

    testsupport::TempFolder dir_{"horde-program"};
    pid_t xvfb_ = 0;
    std::string display_;
};

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

Image load(const fs::path& file) {
    Image img;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &img.width, &img.height, &channels, 4);
    if (data) {
        img.rgba.assign(data, data + static_cast<std::size_t>(img.width) * img.height * 4);
        stbi_image_free(data);
    }
    return img;
}

/// Pixels that differ between two images of one size by more than a little in any channel.
std::size_t changedPixels(const Image& a, const Image& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 8) { ++n; break; }
        }
    }
    return n;
}

/// The fire keys become shots through the level's HUD; a level without one cannot show a shot line.
void noHud() {
    std::cout << "[ NOTE     ] the level has no HUD (ButtonController): firing is not checked\n";
    ::testing::Test::RecordProperty("shot", "not checked: the level has no HUD");
}

float x(const json& v) { return v.at(0).get<float>(); }
float z(const json& v) { return v.at(2).get<float>(); }

TEST_F(HordeProgramTest, KeyboardWalksTheCharacterAndSpaceFires) {
    // Walk right for a second, wait for the pistol to be ready, fire once, grab the last frame while the
    // shot line shows.
    const fs::path script = writeScript("keys.txt",
        "10 key-down Right\n"
        "70 key-up Right\n"
        "150 key-down Space\n"
        "152 key-up Space\n");
    const fs::path first = dir_ / "first.png", last = dir_ / "last.png";
    const ProgramRun start = horde({"--scene", "Level1", "--frames", "1", "--size", "640x360", "--screenshot", first.string()});
    ASSERT_EQ(start.status, 0) << start.err;
    const ProgramRun r = horde({"--scene", "Level1", "--frames", "158", "--size", "640x360", "--input-script", script.string(),
                         "--report", "--screenshot", last.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(r.report.is_object()) << r.out << r.err;
    const json& rep = r.report;
    EXPECT_EQ(rep["framesRun"], 158);
    EXPECT_EQ(rep["television"], true) << "a virtual display has no touch device";
    EXPECT_EQ(rep["audio"], "sdl") << "the dummy sound device opens like a real one";

    ASSERT_TRUE(rep["character"].is_object()) << rep.dump();
    const json& c = rep["character"];
    EXPECT_GT(x(c["end"]) - x(c["start"]), 2.0f) << "walked right (+x): " << c.dump();
    EXPECT_NEAR(z(c["end"]), z(c["start"]), 0.5f) << "and only right: " << c.dump();

    ASSERT_TRUE(rep["shotLine"].is_object()) << rep.dump();
    if (rep["hud"] == true) {
        EXPECT_GT(rep["shotLine"]["framesShown"].get<int>(), 0) << "Space fired a shot: " << rep.dump();
        if (rep["shotLine"]["framesShown"].get<int>() > 0) {
            EXPECT_GE(rep["shotLine"]["firstFrame"].get<int>(), 152) << "not before Space was released";
        }
    } else {
        noHud();
        EXPECT_EQ(rep["shotLine"]["framesShown"], 0) << "a shot line with nothing to fire it";
    }
    EXPECT_EQ(rep["pauseScreen"]["open"], false);

    const Image a = load(first), b = load(last);
    ASSERT_EQ(a.width, 640) << "frame grab of the first frame";
    ASSERT_EQ(a.height, 360);
    ASSERT_EQ(b.width, 640);
    ASSERT_EQ(b.height, 360);
    if (rep["render"] == "gl") {
        // The camera follows the character: after the walk the whole view has moved on.
        EXPECT_GT(changedPixels(a, b), a.rgba.size() / 4 / 10) << "the last frame looks like the first";
    } else {
        // No renderer yet: both frames are the loop's plain background, and identical.
        EXPECT_EQ(changedPixels(a, b), 0u);
        EXPECT_EQ(b.rgba[0], 26);   // 0.10 of 255, the loop's clear colour
    }
}

TEST_F(HordeProgramTest, GamePadPluggedInMidLevelWalksAndFires) {
    const fs::path script = writeScript("pad.txt",
        "5 pad-attach\n"
        "10 pad-axis leftx -1\n"
        "40 pad-axis leftx 0\n"
        "40 pad-axis lefty -1\n"    // stick pushed forward: +Vertical, world +z
        "70 pad-axis lefty 0\n"
        "150 pad-down a\n"
        "152 pad-up a\n");
    const ProgramRun r = horde({"--scene", "Level1", "--frames", "158", "--size", "640x360", "--input-script", script.string(), "--report"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(r.report.is_object()) << r.out << r.err;
    const json& rep = r.report;
    EXPECT_EQ(rep["controllers"], 1);
    ASSERT_TRUE(rep["character"].is_object()) << rep.dump();
    const json& c = rep["character"];
    EXPECT_LT(x(c["end"]) - x(c["start"]), -1.0f) << "walked left: " << c.dump();
    EXPECT_GT(z(c["end"]) - z(c["start"]), 1.0f) << "then forward: " << c.dump();
    ASSERT_TRUE(rep["shotLine"].is_object()) << rep.dump();
    if (rep["hud"] == true) {
        EXPECT_GT(rep["shotLine"]["framesShown"].get<int>(), 0) << "the south button fired: " << rep.dump();
    } else {
        noHud();
    }
}

TEST_F(HordeProgramTest, ThePadsSouthButtonResumesFromThePauseWithoutFiring) {
    // Start pauses; the south button on the selected Resume closes the screen; a later press fires.
    const fs::path script = writeScript("resume.txt",
        "5 pad-attach\n"
        "100 pad-down start\n"
        "102 pad-up start\n"
        "130 pad-down a\n"
        "134 pad-up a\n");
    const ProgramRun r = horde({"--scene", "Level1", "--frames", "170", "--size", "640x360", "--input-script", script.string(), "--report"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(r.report.is_object()) << r.out << r.err;
    const json& rep = r.report;
    if (rep["hud"] != true) {
        noHud();
        return;
    }
    ASSERT_TRUE(rep["pauseScreen"].is_object()) << rep.dump();
    EXPECT_EQ(rep["pauseScreen"]["open"], false) << "resumed: " << rep.dump();
    EXPECT_GE(rep["pauseScreen"]["framesOpen"].get<int>(), 27) << rep.dump();
    EXPECT_EQ(rep["shotLine"]["framesShown"], 0) << "the press that resumed fired: " << rep.dump();
}

TEST_F(HordeProgramTest, LeavingTheWindowPausesTheLevel) {
    const fs::path script = writeScript("focus.txt", "20 key-down Right\n40 focus-lost\n");
    const ProgramRun r = horde({"--scene", "Level1", "--frames", "60", "--size", "320x180", "--input-script", script.string(), "--report"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(r.report.is_object()) << r.out << r.err;
    ASSERT_TRUE(r.report["pauseScreen"].is_object()) << r.report.dump();
    EXPECT_EQ(r.report["pauseScreen"]["open"], true) << r.report.dump();
    EXPECT_GE(r.report["pauseScreen"]["framesOpen"].get<int>(), 19);
    EXPECT_LE(r.report["pauseScreen"]["framesOpen"].get<int>(), 21) << "opened when the focus went, not before";
}

TEST_F(HordeProgramTest, BadCommandLinesAndScenesAreRefusedWithTheReason) {
    struct Case { std::vector<std::string> args; int status; const char* message; };
    const Case cases[] = {
        {{"--frames", "0"}, 2, "--frames: expected a whole number > 0"},
        {{"--frames"}, 2, "--frames needs a value"},
        {{"--scene", "../etc/passwd"}, 2, "is not a scene name"},
        {{"--size", "big"}, 2, "--size: expected WIDTHxHEIGHT"},
        {{"--fly"}, 2, "unknown option --fly"},
        {{"--scene", "NoSuchScene", "--frames", "1"}, 1, "NoSuchScene"},
        {{"--frames", "1", "--input-script", "/nonexistent/script.txt"}, 1, "/nonexistent/script.txt"},
        {{"--frame-time", "0"}, 2, "--frame-time: expected seconds in (0, 0.1]"},
        {{"--frame-time", "0.5"}, 2, "--frame-time: expected seconds in (0, 0.1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const ProgramRun r = horde(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

/// A player at the keyboard alone, written out as the keys go: laps of the arena with the arrows, the
/// crowd on the character's heels; at the end of each leg a turn back towards it, tapped twice as one
/// settles the aim (two taps of one arrow inside half a second), and a shot with Space. On two legs the
/// player steps to the grenade with E, throws it and steps back with Q. The frames of the steps are kept.
struct KeyboardPlay {
    std::string script;
    std::vector<int> stepFrames;   ///< Frames of the E and Q presses, in order.
    int doubleTaps = 0;            ///< Same-arrow taps inside half a second.
};

KeyboardPlay keyboardPlay(int frames) {
    static const char* legs[] = {"Right", "Up", "Left", "Down"};
    static const char* back[] = {"Left", "Down", "Right", "Up"};
    constexpr int kLeg = 120;   // frames of running [60 a second]
    KeyboardPlay play;
    std::ostringstream out;
    auto tap = [&](int frame, const char* key, int hold) {
        out << frame << " key-down " << key << "\n" << frame + hold << " key-up " << key << "\n";
    };
    int f = 60;
    for (int leg = 0; f < frames - 60; ++leg) {
        out << f << " key-down " << legs[leg % 4] << "\n" << f + kLeg << " key-up " << legs[leg % 4] << "\n";
        int t = f + kLeg + 2;
        tap(t, back[leg % 4], 1);
        tap(t + 8, back[leg % 4], 1);
        ++play.doubleTaps;
        t += 10;
        const bool grenade = leg == 5 || leg == 9;
        if (grenade) {
            tap(t, "E", 2);
            play.stepFrames.push_back(t);
            t += 4;
        }
        tap(t + 3, "Space", 3);
        t += 6;
        if (grenade) {
            tap(t + 4, "Q", 2);
            play.stepFrames.push_back(t + 4);
            t += 6;
        }
        f = t + 6;
    }
    play.script = out.str();
    return play;
}

TEST_F(HordeProgramTest, KeyboardAlonePlaysLevel1AndOnlyQAndEChangeTheWeapon) {
    constexpr int kFrames = 2400;
    const KeyboardPlay play = keyboardPlay(kFrames);
    ASSERT_EQ(play.stepFrames.size(), 4u);
    const fs::path script = writeScript("keyboard-play.txt", play.script);
    // Fixed frames: the run is the same on a loaded machine as on an idle one.
    const ProgramRun r = horde({"--scene", "Level1", "--frames", std::to_string(kFrames), "--size", "640x360",
                                "--frame-time", "0.0166667", "--input-script", script.string(), "--report"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(r.report.is_object()) << r.out << r.err;
    const json& rep = r.report;
    if (rep["hud"] != true) {
        noHud();
        return;
    }
    EXPECT_EQ(rep["pauseScreen"]["open"], false) << "the player is still alive and playing: " << rep.dump();
    EXPECT_GE(rep["kills"].get<int>(), 3) << rep.dump();

    // Pistol at the start, then exactly the asked steps: E to the grenade, Q back to the pistol, twice.
    // The arrows' double taps while turning changed nothing.
    const json& weapons = rep["weapons"];
    ASSERT_EQ(weapons.size(), 5u) << "a weapon change nobody asked for: " << weapons.dump();
    EXPECT_EQ(weapons[0]["kind"], "Pistol");
    for (std::size_t i = 0; i < play.stepFrames.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(weapons[i + 1]["kind"], i % 2 == 0 ? "Granade" : "Pistol");
        EXPECT_EQ(weapons[i + 1]["frame"].get<int>(), play.stepFrames[i]) << "in the frame of its key";
    }
    EXPECT_GE(play.doubleTaps, 10);

    // Keys in use: the on-screen stick and buttons have made way.
    ASSERT_TRUE(rep["onScreenControls"].is_number()) << rep.dump();
    EXPECT_EQ(rep["onScreenControls"].get<float>(), 0.0f);
}

TEST_F(HordeProgramTest, TheMouseBringsTheOnScreenControlsBackAndItsWheelStepsTheWeapon) {
    const fs::path script = writeScript("mouse.txt",
        "10 key-down Right\n"
        "20 key-up Right\n"
        "40 mouse-wheel -1\n"      // towards the player: the next enabled weapon, the grenade
        "60 mouse-wheel 1\n"       // and back to the pistol
        "80 mouse-move 300 200\n"
        "81 mouse-move 320 210\n");
    const ProgramRun r = horde({"--scene", "Level1", "--frames", "120", "--size", "640x360", "--frame-time", "0.0166667",
                                "--input-script", script.string(), "--report"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(r.report.is_object()) << r.out << r.err;
    const json& rep = r.report;
    if (rep["hud"] != true) {
        noHud();
        return;
    }
    const json& weapons = rep["weapons"];
    ASSERT_EQ(weapons.size(), 3u) << weapons.dump();
    EXPECT_EQ(weapons[1]["kind"], "Granade");
    EXPECT_EQ(weapons[1]["frame"], 40);
    EXPECT_EQ(weapons[2]["kind"], "Pistol");
    EXPECT_EQ(weapons[2]["frame"], 60);
    EXPECT_EQ(rep["onScreenControls"].get<float>(), 1.0f) << "shown again after the mouse moved";
}

}  // namespace

namespace {

TEST_F(HordeProgramTest, ALevelPlayedIsKeptAsAReplayThatPlaysBackTheSameInTheWindow) {
    // Real frame times (no --frame-time): the replay keeps each frame's length as it was.
    const fs::path script = writeScript("keys.txt",
        "10 key-down Right\n"
        "50 key-down Up\n"
        "70 key-up Right\n"
        "90 key-up Up\n"
        "100 key-down Space\n"
        "102 key-up Space\n");
    const ProgramRun played = horde({"--scene", "Level1", "--frames", "120", "--size", "320x180", "--input-script", script.string(), "--report"});
    ASSERT_EQ(played.status, 0) << played.err;
    ASSERT_TRUE(played.report.is_object()) << played.out;
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(dir_ / "data" / "horde" / "replays")) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u) << "the run ended with the program and was kept";

    const ProgramRun replayed = horde({"--replay", kept[0].string(), "--size", "320x180", "--report"});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    ASSERT_TRUE(replayed.report.is_object()) << replayed.out;
    EXPECT_EQ(replayed.report["level"], "Level1");
    EXPECT_EQ(replayed.report["complete"], true);
    EXPECT_EQ(replayed.report["frames"], 120);
    // The report of the window's run comes first: the character ended where it ended when played.
    std::stringstream lines(replayed.out);
    std::string first;
    std::getline(lines, first);
    const json replayReport = json::parse(first, nullptr, false);
    ASSERT_TRUE(replayReport.is_object()) << replayed.out;
    ASSERT_TRUE(played.report["character"].is_object()) << played.out;
    EXPECT_EQ(replayReport["character"]["end"], played.report["character"]["end"]);
    EXPECT_GT(x(played.report["character"]["end"]) - x(played.report["character"]["start"]), 0.5f) << "it walked";

    const ProgramRun refused = horde({"--replay", script.string(), "--size", "320x180"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("malformed replay: "), std::string::npos) << refused.err;
}

}  // namespace
