// A recorded level run replayed: the same run frame by frame (in this process, on two threads at once and
// in a second process), another run from one changed input, and refusal of what is not a sound replay.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "autopilot/Autopilot.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "level/GameContent.h"
#include "services/PreferenceStore.h"
#include "replay/Recorder.h"
#include "replay/ReplayFormat.h"
#include "replay/ReplayRun.h"
#include "replay/SceneHash.h"
#include "replay/Simulation.h"
#include "services/GameService.h"
#include "tests/support/TempFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

/// Posts reach it on the bot's thread; it takes the recording of the run at that moment.
class PostWatcher : public services::GameService {
public:
    // Set by the prepare hook in recordedRun(). PostScore dereferences it without a check, so it
    // has to point at the bot's engine before the first score is posted.
    engine::Engine* engine = nullptr;
    // Bytes owns its storage, so each post keeps the recording as it stood at that moment while
    // the run goes on growing.
    struct Post { std::int64_t score; Bytes replay; };
    std::vector<Post> posts;
    void UnlockAchievement(std::string_view) override {}
    void PostScore(std::string_view, std::int64_t score) override {
        posts.push_back({score, replay::currentRecording(*engine)});
    }
    bool IsPlayerSignedIn() override { return false; }
};

/// The autopilot's run of Level1, recorded, with the scene hash after each of its frames.
struct RecordedRun {
    // Taken once the bot has finished. The hashes count from 0, so hashes[k] is the scene after
    // recorded frame k + 1.
    Bytes bytes;
    std::vector<std::uint64_t> hashes;
    autopilot::RunReport report;
    std::vector<PostWatcher::Post> posts;
};

// The run is played once, inside the initializer of a function-local static, at the first call.
// Later tests share the result through a const reference, so each of them can run alone or in any
// order and must not change it.
const RecordedRun& recordedRun() {
    static const RecordedRun run = [] {
        RecordedRun r;
        PostWatcher watcher;
        // The service is registered for this thread, the one that steps the bot below. The watcher
        // is a local of this lambda, so the registration is taken back before the lambda returns;
        // otherwise it would point at a dead object.
        services::GameService::useOnThisThread(&watcher);
        autopilot::Autopilot::Options o;
        o.level = 1;
        o.seed = 1;
        o.seconds = 90.0;
        o.giveUp = 60.0;
        o.afterDeath = autopilot::Autopilot::AfterDeath::Stop;
        // The hook receives the engine the bot plays in. The recorder is installed there, and the
        // watcher learns which engine to ask for its recording.
        o.prepare = [&](engine::Engine& e) {
            replay::Recorder::install(e);
            watcher.engine = &e;
        };
        autopilot::Autopilot bot(o);
        replay::Recorder& recorder = bot.engine().system<replay::Recorder>();
        while (!bot.finished()) {
            // A step need not run a frame, and a frame outside a recording has no place in the
            // replay. Adding a hash just when the frame count moved while recording keeps one hash
            // per recorded frame, which the tests rely on when they compare sim->frames() with
            // hashes.size().
            const std::uint64_t before = bot.engine().time().frameCount();
            bot.step();
            if (recorder.recording() && bot.engine().time().frameCount() != before) {
                r.hashes.push_back(replay::sceneHash(bot.engine()));
            }
        }
        // Copied out while the bot lives, because recorder refers to a system of the engine
        // reached through it.
        r.bytes = recorder.current();
        r.report = bot.report(1.0);
        r.posts = watcher.posts;
        services::GameService::useOnThisThread(nullptr);
        return r;
    }();
    return run;
}

replay::ReplayCheck check(const Bytes& bytes, const replay::SimulateOptions& o = {}) { return replay::simulate(bytes, o); }

// Everything is compared exactly, gameTime included: two simulations of the same bytes add up the
// same floating-point steps, so no tolerance is due. EXPECT rather than ASSERT reports each field
// that differs, not just the first.
void expectSameOutcome(const replay::RunOutcome& a, const replay::RunOutcome& b) {
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.wave, b.wave);
    EXPECT_EQ(a.kills, b.kills);
    EXPECT_EQ(a.gameTime, b.gameTime);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.sceneHash, b.sceneHash);
}

/// The replay's frames read back, for changing one.
struct Frames {
    // Kept beside the frames so that a test can change a single header field, such as level or
    // contentHash, and have writeFrames encode the rest as it was.
    replay::ReplayHeader header;
    std::vector<engine::InputFrame> frames;
    // The frames view these strings, so they must live as long as the frames do. Moving a Frames
    // keeps the strings where they are on the heap, but a copy's frames would still view the names
    // of the original; hand it on by reference or by move.
    std::vector<std::vector<std::string>> names;   // the axis names behind each frame's views
};

Frames readFrames(const Bytes& bytes) {
    Frames out;
    replay::ParsedReplay parsed;
    std::string error;
    // ASSERT needs a function returning void, so a failed parse is only reported here and the
    // helper carries on with whatever was parsed.
    EXPECT_TRUE(replay::parseReplay(bytes, parsed, error)) << error;
    out.header = parsed.header;
    replay::FrameReader reader(parsed.frameBytes, parsed.frames);
    engine::InputFrame f;
    while (reader.next(f, error)) {
        std::vector<std::string> names;
        // The same f is filled again by each next(), so the text behind its views is copied before
        // the following call.
        for (const auto& a : f.axes) names.emplace_back(a.axis);
        out.frames.push_back(f);
        out.names.push_back(std::move(names));
    }
    // next() returns false at the end as well as on a bad frame; the empty error is what tells a
    // complete read from a broken one.
    EXPECT_EQ(error, "");
    // Points each view at the copy in out.names, so the result no longer leans on the reader or
    // the parsed replay, which both go when this function returns. Axis k of frame i pairs with
    // names[i][k] because both were filled in the same order.
    for (std::size_t i = 0; i < out.frames.size(); ++i) {
        for (std::size_t k = 0; k < out.frames[i].axes.size(); ++k) out.frames[i].axes[k].axis = out.names[i][k];
    }
    return out;
}

// The frames go to the writer in order and the header joins them last. With nothing changed, the
// result equals the bytes that readFrames was given, which OneChangedInputGivesAnotherRun asserts
// before it changes anything.
Bytes writeFrames(const Frames& f) {
    replay::FrameWriter writer;
    for (const engine::InputFrame& frame : f.frames) writer.write(frame);
    return replay::encodeReplay(f.header, writer);
}

TEST(Replay, TheAutopilotsRunReplaysFrameByFrameWithItsScoreWaveAndKills) {
    const RecordedRun& run = recordedRun();
    ASSERT_FALSE(run.bytes.empty());
    // Guards the value of the comparison: a run without kills, or one that ended early, could
    // replay equally while exercising little of the game.
    EXPECT_GT(run.report.kills, 0);
    EXPECT_GE(run.report.gameSeconds, 60.0);

    std::string error;
    std::unique_ptr<replay::Simulation> sim = replay::Simulation::open(run.bytes, {}, error);
    ASSERT_TRUE(sim) << error;
    // Checked ahead of the loop, so that run.hashes[frame] stays in range and a missing or extra
    // frame is reported as such.
    ASSERT_EQ(sim->frames(), run.hashes.size());
    std::size_t frame = 0;
    while (sim->step()) {
        // Stops at the first frame that differs. That is the frame to look into, since a
        // difference in the scene usually carries on into the frames after it.
        ASSERT_EQ(replay::sceneHash(sim->engine()), run.hashes[frame]) << "the runs part at frame " << frame + 1;
        ++frame;
    }
    const replay::RunOutcome o = sim->outcome();
    EXPECT_EQ(o.level, "Level1");
    EXPECT_EQ(o.score, run.report.score);
    EXPECT_EQ(o.wave, run.report.wave);
    EXPECT_EQ(o.kills, run.report.kills);
    EXPECT_EQ(o.frames, run.hashes.size());
    EXPECT_EQ(o.sceneHash, run.hashes.back());
    // The report's seconds are matched to a millisecond, unlike two simulations, whose game times
    // must be equal to the last bit.
    EXPECT_NEAR(o.gameTime, run.report.gameSeconds, 1e-3);
}

TEST(Replay, TwiceInOneProcessAndOnTwoThreadsAtOnceTheOutcomeIsTheSame) {
    const RecordedRun& run = recordedRun();
    const replay::ReplayCheck first = check(run.bytes);
    ASSERT_TRUE(first.ok) << first.error;
    // The second check runs in a process that has already simulated the replay, so anything the
    // first leaves behind in shared state would show as a different outcome.
    const replay::ReplayCheck second = check(run.bytes);
    ASSERT_TRUE(second.ok) << second.error;
    expectSameOutcome(first.run, second.run);

    // Each thread writes its own element and only reads run.bytes, so no lock is needed. The
    // elements are read after both joins, and the ASSERTs come after them too: returning early
    // with a joinable std::thread would end the process.
    replay::ReplayCheck onThreads[2];
    std::thread a([&] { onThreads[0] = check(run.bytes); });
    std::thread b([&] { onThreads[1] = check(run.bytes); });
    a.join();
    b.join();
    for (const replay::ReplayCheck& c : onThreads) {
        ASSERT_TRUE(c.ok) << c.error;
        expectSameOutcome(c.run, first.run);
    }
}

TEST(Replay, ASecondProcessGetsTheSameOutcome) {
    const RecordedRun& run = recordedRun();
    const replay::ReplayCheck here = check(run.bytes);
    ASSERT_TRUE(here.ok) << here.error;
    testsupport::TempFolder folder("horde-replay-test");
    const std::filesystem::path file = folder / "run.hrpl";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the child process opens it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(run.bytes.data()),
                                                static_cast<std::streamsize>(run.bytes.size()));
    // XDG_DATA_HOME sends the child's user data to the temporary folder, away from that of whoever
    // runs the tests. HORDE_SIM_BINARY is a macro for a string literal, joined to its neighbours
    // by the compiler. Dropping stderr leaves the JSON alone in the pipe.
    const std::string command = "XDG_DATA_HOME='" + folder.path().string() + "' '" HORDE_SIM_BINARY "' replay '" +
                                file.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    // Reads until fread returns 0 at the end of the output, so the child cannot stall on a full
    // pipe. pclose then waits for it and gives its exit status.
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    ASSERT_EQ(pclose(pipe), 0) << out;
    const nlohmann::json j = nlohmann::json::parse(out);
    // The JSON carries the hash as text, so it is compared as 16 zero-padded hex digits plus room
    // for the ending null: 0x2a would read 000000000000002a.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(here.run.sceneHash));
    EXPECT_EQ(j["score"], here.run.score);
    EXPECT_EQ(j["wave"], here.run.wave);
    EXPECT_EQ(j["kills"], here.run.kills);
    EXPECT_EQ(j["frames"], here.run.frames);
    EXPECT_EQ(j["sceneHash"], hash);
}

TEST(Replay, DrawingAFrameOnTheWayChangesNothingInTheRun) {
    const RecordedRun& run = recordedRun();
    const replay::ReplayCheck here = check(run.bytes);
    ASSERT_TRUE(here.ok) << here.error;
    testsupport::TempFolder folder("horde-replay-test");
    const std::filesystem::path file = folder / "run.hrpl", png = folder / "frame.png";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(run.bytes.data()),
                                                static_cast<std::streamsize>(run.bytes.size()));
    // The child draws through Mesa, whose memory stays to the end of the process: a sanitized build's
    // leak check of it would only report the driver's.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 XDG_DATA_HOME='" + folder.path().string() + "' '" HORDE_SIM_BINARY "' replay '" +
                                file.string() + "' --render-at 30 --out '" + png.string() + "' --size 320x180 2>&1";
    // This command joins stderr to the pipe, unlike the one in ASecondProcessGetsTheSameOutcome,
    // because the skip below looks for the failure's message in the output.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int status = pclose(pipe);
    // Only a failure whose output mentions a context counts as a machine without OpenGL and skips
    // the test. Any other nonzero status fails it.
    if (status != 0 && out.find("context") != std::string::npos) GTEST_SKIP() << "no GL context: " << out;
    ASSERT_EQ(status, 0) << out;
    // Messages may stand ahead of the JSON in the joined output, so parsing starts at the last
    // place where the object opens. If there is none, substr throws and the test fails.
    const nlohmann::json j = nlohmann::json::parse(out.substr(out.rfind("{\"cmd\"")));
    EXPECT_EQ(j["score"], here.run.score);
    EXPECT_EQ(j["frames"], here.run.frames);
    EXPECT_EQ(j["rendered"]["at"], 30.0);
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(here.run.sceneHash));
    // The expected hash comes from check(), which drew nothing, so equality here is what shows
    // that drawing leaves the simulation alone.
    EXPECT_EQ(j["sceneHash"], hash);
    // Shows that an image of some substance was written, not what is in it; file_size throws if
    // the file is missing.
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

TEST(Replay, OneChangedInputGivesAnotherRun) {
    const RecordedRun& run = recordedRun();
    const replay::ReplayCheck original = check(run.bytes);
    ASSERT_TRUE(original.ok) << original.error;
    Frames frames = readFrames(run.bytes);
    ASSERT_EQ(writeFrames(frames), run.bytes);   // read back and written again, nothing changes

    // The first steer after two seconds goes the other way.
    std::size_t changed = 0;
    // changed doubles as the mark that something was found. That works because the search starts
    // at index 120, so 0 can never be a real hit.
    for (std::size_t i = 120; i < frames.frames.size() && changed == 0; ++i) {
        for (auto& a : frames.frames[i].axes) {
            // An axis that is not fed or stands at zero is passed over: negating 0.0f gives -0.0f,
            // which compares equal and would steer the same way.
            if (a.fed && a.value != 0.0f) {
                a.value = -a.value;
                changed = i;
                break;
            }
        }
    }
    ASSERT_NE(changed, 0u);
    const replay::ReplayCheck other = check(writeFrames(frames));
    ASSERT_TRUE(other.ok) << other.error;
    EXPECT_NE(other.run.sceneHash, original.run.sceneHash);

    // One frame a little longer, the same input.
    frames = readFrames(run.bytes);
    // The frames were read afresh, so the reversed steer is gone and this length is the only
    // difference. A frame of 1/60 s becomes 1/40 s, or 25 ms, which must still be accepted as a
    // frame length.
    frames.frames[changed].length *= 1.5f;
    const replay::ReplayCheck longer = check(writeFrames(frames));
    ASSERT_TRUE(longer.ok) << longer.error;
    EXPECT_NE(longer.run.sceneHash, original.run.sceneHash);
}

TEST(Replay, TheScorePostedAtThePauseIsTheScoreOfTheReplayUpToThatFrame) {
    const RecordedRun& run = recordedRun();
    ASSERT_TRUE(run.report.paused);
    ASSERT_GE(run.posts.size(), 2u);   // the pause, then the game over
    // Each post holds the recording as it was inside PostScore. Replaying it must end on the very
    // score that was posted, whether or not the run went on afterwards.
    for (const PostWatcher::Post& post : run.posts) {
        const replay::ReplayCheck c = check(post.replay);
        ASSERT_TRUE(c.ok) << c.error;
        EXPECT_EQ(c.run.score, post.score);
    }
    // The pause came before the end: its replay stops short of the whole run, at a lower score.
    const replay::ReplayCheck atPause = check(run.posts.front().replay);
    EXPECT_LT(atPause.run.frames, run.hashes.size());
    // The replay's last frame has index frames - 1 in the hashes: after 1800 frames the scene is
    // that of hashes[1799].
    EXPECT_EQ(atPause.run.sceneHash, run.hashes[atPause.run.frames - 1]);
    EXPECT_LT(atPause.run.score, run.report.score);
}

TEST(Replay, WhatIsNotASoundReplayIsRefusedWithAReason) {
    const RecordedRun& run = recordedRun();
    // Cut anywhere: refused, never run.
    for (std::size_t n = 0; n < run.bytes.size(); n += 1 + n / 8) {
        // The step 1 + n / 8 tries each length from 0 to 8, then 10, 12, 14, 16, 19 and so on.
        // Cuts are dense at the start, where the header lies, and sparse in the long run of
        // frames, which keeps the number of checks low.
        const replay::ReplayCheck c = check(Bytes(run.bytes.begin(), run.bytes.begin() + static_cast<std::ptrdiff_t>(n)));
        EXPECT_FALSE(c.ok) << n;
        // rfind with position 0 can only match at the very start, so comparing its result with 0
        // asks whether the text begins with this prefix.
        EXPECT_EQ(c.error.rfind("malformed replay: ", 0), 0u) << n << ": " << c.error;
    }
    Bytes longer = run.bytes;
    longer.push_back(0);
    EXPECT_EQ(check(longer).error, "malformed replay: bytes left over after the last frame");

    // A fixed seed, and std::mt19937 gives the same sequence on each platform, so a failing round
    // can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        Bytes noise(1 + random() % 2000);
        for (auto& b : noise) b = static_cast<std::uint8_t>(random());
        if (i % 2 == 0) {   // behind a sound start: the header's fields and the frames get garbage
            // The noise is 1 to 2000 bytes long; shorter pieces grow to 5 so that the copy below
            // fits.
            noise.resize(std::max<std::size_t>(noise.size(), 5));
            std::copy(run.bytes.begin(), run.bytes.begin() + 5, noise.begin());
        }
        const replay::ReplayCheck c = check(noise);
        EXPECT_FALSE(c.ok);
        EXPECT_EQ(c.error.rfind("malformed replay: ", 0), 0u) << c.error;
    }
    // Garbage in the frames alone.
    Bytes flipped = run.bytes;
    // Starts at the middle, leaving the front of the replay as it was, and overwrites every
    // seventh byte from there on.
    for (std::size_t i = flipped.size() / 2; i < flipped.size(); i += 7) flipped[i] = static_cast<std::uint8_t>(random());
    const replay::ReplayCheck f = check(flipped);
    // Random bytes may happen to decode as valid frames, so either end is accepted: refused as
    // malformed, or run to a different scene. Ending like the untouched replay is not.
    if (!f.ok) EXPECT_EQ(f.error.rfind("malformed replay: ", 0), 0u) << f.error;
    else EXPECT_NE(f.run.sceneHash, check(run.bytes).run.sceneHash);

    Frames other = readFrames(run.bytes);
    // The bytes still parse, so this refusal has its own prefix: the replay is well formed but
    // belongs to other content.
    other.header.contentHash = std::string(64, '0');
    EXPECT_EQ(check(writeFrames(other)).error.rfind("replay of other content: ", 0), 0u);

    replay::SimulateOptions small;
    // One byte under the replay's size, the closest limit that has to refuse it.
    small.maxBytes = run.bytes.size() - 1;
    EXPECT_EQ(check(run.bytes, small).error.rfind("replay too large: ", 0), 0u);
    replay::SimulateOptions short_;
    short_.maxFrames = 100;
    EXPECT_EQ(check(run.bytes, short_).error.rfind("replay too large: ", 0), 0u);

    Frames slow = readFrames(run.bytes);
    slow.frames[10].length = 5.0f;   // a frame no program makes: thousands of physics steps to verify
    // Messages count frames from 1, so frames[10] is frame 11. The comparison stops before the
    // byte offset, which depends on the recorded run.
    EXPECT_EQ(check(writeFrames(slow)).error.rfind("malformed replay: frame 11: frame length out of range at byte ", 0), 0u);

    Frames noLevel = readFrames(run.bytes);
    // Both the format and the content hash are in order here, so the refusal comes from starting
    // the level and carries a third prefix.
    noLevel.header.level = "Level99";
    EXPECT_EQ(check(writeFrames(noLevel)).error.rfind("replay does not run: ", 0), 0u);
}

TEST(Replay, ALevelStartedAgainInTheSameEngineReplaysLikeTheFirst) {
    // The second life starts in an engine whose physics, navigation and clocks have lived through the
    // first: its replay, in a fresh engine, must still go the same way.
    testsupport::TempFolder folder("horde-replay-test");
    // A store of its own in the temporary folder, set for this thread while the engine below lives
    // and taken off again before the store is destroyed.
    services::PreferenceStore store(folder / "preferences.sqlite3");
    services::PreferenceStore::useOnThisThread(&store);
    std::vector<std::pair<Bytes, std::uint64_t>> lives;
    {
        engine::Engine e;
        e.log().setEcho(false);
        e.random().setSeed(5);
        std::string error;
        ASSERT_TRUE(installGameContent(e, error)) << error;
        // Installed once, before the first scene loads. Each loadScene below begins a new
        // recording, which is why both lives come out at 900 frames instead of 900 and 1800.
        replay::Recorder& recorder = replay::Recorder::install(e);
        engine::Input& input = e.system<engine::Input>();
        for (int life = 0; life < 2; ++life) {
            ASSERT_TRUE(e.scenes().loadScene("Level1").ok());
            for (int i = 0; i < 900; ++i) {
                // Runs in circles, firing in bursts.
                input.setAxis("Horizontal", std::sin(static_cast<float>(i) * 0.02f), engine::AxisSource::Pad);
                input.setAxis("Vertical", std::cos(static_cast<float>(i) * 0.02f), engine::AxisSource::Pad);
                // Space goes down at frames 0, 40, 80 and up at 20, 60, 100. The last press is at
                // 880 and its release would be due at 900, past the loop, so the first life hands
                // a held key to the second.
                if (i % 40 == 0) input.pressKey(engine::Key::Space, engine::KeySource::Keyboard);
                if (i % 40 == 20) input.releaseKey(engine::Key::Space, engine::KeySource::Keyboard);
                // Every third frame lasts 20 ms and the others about 16.7 ms, so frame lengths
                // vary during the run. A life covers 300 x 20 ms + 600 x 16.7 ms, about 16 s.
                e.frame(i % 3 == 0 ? 1.0f / 50.0f : 1.0f / 60.0f);
            }
            // Recording and hash are taken together after the last frame, before the next
            // loadScene replaces the recording.
            lives.emplace_back(recorder.current(), replay::sceneHash(e));
        }
    }
    services::PreferenceStore::useOnThisThread(nullptr);
    for (std::size_t life = 0; life < lives.size(); ++life) {
        const replay::ReplayCheck c = check(lives[life].first);
        ASSERT_TRUE(c.ok) << c.error;
        EXPECT_EQ(c.run.frames, 900u);
        EXPECT_EQ(c.run.sceneHash, lives[life].second) << "life " << life + 1;
    }
}

TEST(Replay, RunsStartedFromTheMenuReplayWithTheirScores) {
    // As the game plays: the menu first (its purchases, its random draws, its clocks), then the arena;
    // each run is kept when its level unloads.
    testsupport::TempFolder folder("horde-replay-test");
    autopilot::Autopilot::Options o;
    o.fromMenu = true;
    o.runs = 2;
    o.seconds = 45.0;
    o.giveUp = 30.0;
    o.seed = 3;
    o.storedCredits = 40;
    // The second setting is how many files the folder keeps. Ten leaves room for both runs.
    o.prepare = [&](engine::Engine& e) { replay::Recorder::install(e, {folder / "replays", 10}); };
    autopilot::Autopilot bot(o);
    bot.run();
    const autopilot::RunReport report = bot.report(1.0);
    ASSERT_EQ(report.runs.size(), 2u);
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "replays")) kept.push_back(entry.path());
    // directory_iterator promises no order. The loop takes kept[i] as run i, so it depends on file
    // names that sort in the order the runs were written.
    std::sort(kept.begin(), kept.end());
    ASSERT_GE(kept.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        std::ifstream in(kept[i], std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const replay::ReplayCheck c = check(bytes);
        ASSERT_TRUE(c.ok) << c.error;
        EXPECT_EQ(c.run.level, "Level" + std::to_string(report.runs[i].level)) << "run " << i + 1;
        EXPECT_EQ(c.run.score, report.runs[i].score) << "run " << i + 1 << " of " << kept.size() << ": " << c.run.frames << " frames, " << c.run.gameTime << " s; " << kept[i];
        EXPECT_EQ(c.run.wave, report.runs[i].wave) << "run " << i + 1;
    }
}

TEST(Replay, ARunFromTheMenuReplaysFrameByFrameBesideTheEngineItWasRecordedIn) {
    // The arena started from the menu (the menu's purchases, clocks and random draws before it), and
    // the replay re-simulated while the bot's engine still lives on this thread.
    autopilot::Autopilot::Options o;
    o.fromMenu = true;
    o.runs = 1;
    o.seconds = 45.0;
    o.giveUp = 30.0;
    o.seed = 3;
    o.storedCredits = 40;
    o.prepare = [](engine::Engine& e) { replay::Recorder::install(e); };
    autopilot::Autopilot bot(o);
    replay::Recorder& recorder = bot.engine().system<replay::Recorder>();
    std::vector<std::uint64_t> hashes;
    Bytes bytes;
    // The menu is not recorded, so an empty hash list keeps the bot stepping until the arena gives
    // its first frame. After that the loop ends with the recording.
    while (!bot.finished() && (hashes.empty() || recorder.recording())) {
        const std::uint64_t before = bot.engine().time().frameCount();
        const bool recording = recorder.recording();
        bot.step();
        // Recording must hold both before and after the step, so steps in which it starts or stops
        // add no hash.
        if (recording && recorder.recording() && bot.engine().time().frameCount() != before) {
            hashes.push_back(replay::sceneHash(bot.engine()));
            // Taken again after each hashed frame, so that bytes and hashes end at the same frame
            // even if the next step closes the recording.
            bytes = recorder.current();
        }
    }
    ASSERT_GT(hashes.size(), 600u);
    std::string error;
    std::unique_ptr<replay::Simulation> sim = replay::Simulation::open(bytes, {}, error);
    ASSERT_TRUE(sim) << error;
    ASSERT_EQ(sim->frames(), hashes.size());
    for (std::size_t frame = 0; sim->step(); ++frame) {
        ASSERT_EQ(replay::sceneHash(sim->engine()), hashes[frame]) << "the runs part at frame " << frame + 1;
    }
}

TEST(ReplayFormat, EveryKindOfInputComesBackAsItWent) {
    using Imm = engine::InputFrame::Immediate;
    std::vector<engine::InputFrame> frames(4);
    frames[0].length = 1.0f / 60.0f;
    // Covers a negative code, presses and releases, and three sources within one frame.
    frames[0].keys = {{32, true, engine::KeySource::Keyboard}, {-5, false, engine::KeySource::Mouse}, {330, true, engine::KeySource::Pad}};
    frames[0].axes = {{"Horizontal", engine::AxisSource::Pad, true, 0.5f}, {"Vertical", engine::AxisSource::Stick, true, 0.123456f}};
    frames[1].length = 1.0f / 60.0f;
    // The second frame changes one axis, brings in a third and ends the feed of Vertical.
    // Horizontal and Vertical thus come back under names the first frame has already used.
    frames[1].axes = {{"Horizontal", engine::AxisSource::Pad, true, -1.0f}, {"Fire", engine::AxisSource::Console, true, 0.25f},
                      {"Vertical", engine::AxisSource::Stick, false, 0.0f}};
    // A change of input kind sits between a pointer's down and up, so the loop below also proves
    // that entries of different kinds keep their order.
    frames[1].immediates = {Imm{Imm::Kind::Pointer, engine::PointerPhase::Down, 3, 640.5f, -20.25f, engine::InputKind::Pointer},
                            Imm{Imm::Kind::InputKind, engine::PointerPhase::Down, 0, 0.0f, 0.0f, engine::InputKind::Pad},
                            Imm{Imm::Kind::Pointer, engine::PointerPhase::Up, 3, 641.0f, -20.0f, engine::InputKind::Pointer}};
    frames[2].length = 0.04f;
    // A frame without input is valid, and so is one of zero length.
    frames[3].length = 0.0f;
    replay::FrameWriter writer;
    for (const auto& f : frames) writer.write(f);
    replay::ReplayHeader header;
    // Parsing accepts this text as it is; whether the hash fits the game's content is decided
    // later, in simulate().
    header.contentHash = "abc";
    header.level = "Level3";
    header.random = {42, 1000};
    header.time.time = 12.5;
    header.input.held = {32, 273};
    header.input.origins = {{32, engine::KeySource::Keyboard}};
    header.input.feeds = {{"Horizontal", engine::AxisSource::Console, -0.75f}};
    header.storedKills = 999;
    header.wallet = -3;
    const Bytes bytes = replay::encodeReplay(header, writer);

    replay::ParsedReplay parsed;
    std::string error;
    ASSERT_TRUE(replay::parseReplay(bytes, parsed, error)) << error;
    EXPECT_EQ(parsed.header.level, "Level3");
    EXPECT_EQ(parsed.header.random.draws, 1000u);
    EXPECT_EQ(parsed.header.time.time, 12.5);
    EXPECT_EQ(parsed.header.input.held, (std::vector<int>{32, 273}));
    EXPECT_EQ(parsed.header.input.feeds.at(0).value, -0.75f);
    EXPECT_EQ(parsed.header.storedKills, 999);
    EXPECT_EQ(parsed.header.wallet, -3);
    replay::FrameReader reader(parsed.frameBytes, parsed.frames);
    // One object receives all four frames. The last two have no input, so keys or axes left over
    // from an earlier frame would fail the size checks.
    engine::InputFrame got;
    for (const auto& want : frames) {
        ASSERT_TRUE(reader.next(got, error)) << error;
        EXPECT_EQ(got.length, want.length);
        ASSERT_EQ(got.keys.size(), want.keys.size());
        for (std::size_t i = 0; i < want.keys.size(); ++i) {
            EXPECT_EQ(got.keys[i].code, want.keys[i].code);
            EXPECT_EQ(got.keys[i].down, want.keys[i].down);
            EXPECT_EQ(got.keys[i].source, want.keys[i].source);
        }
        ASSERT_EQ(got.axes.size(), want.axes.size());
        for (std::size_t i = 0; i < want.axes.size(); ++i) {
            EXPECT_EQ(got.axes[i].axis, want.axes[i].axis);
            EXPECT_EQ(got.axes[i].source, want.axes[i].source);
            EXPECT_EQ(got.axes[i].fed, want.axes[i].fed);
            EXPECT_EQ(got.axes[i].value, want.axes[i].value);
        }
        ASSERT_EQ(got.immediates.size(), want.immediates.size());
        for (std::size_t i = 0; i < want.immediates.size(); ++i) {
            EXPECT_EQ(got.immediates[i].kind, want.immediates[i].kind);
            // Only the fields that belong to the entry's kind are compared; the others need not
            // survive the trip.
            if (want.immediates[i].kind == Imm::Kind::Pointer) {
                EXPECT_EQ(got.immediates[i].phase, want.immediates[i].phase);
                EXPECT_EQ(got.immediates[i].pointer, want.immediates[i].pointer);
                EXPECT_EQ(got.immediates[i].x, want.immediates[i].x);
                EXPECT_EQ(got.immediates[i].y, want.immediates[i].y);
            } else {
                EXPECT_EQ(got.immediates[i].inputKind, want.immediates[i].inputKind);
            }
        }
    }
    EXPECT_FALSE(reader.next(got, error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(reader.exhausted());
}

TEST(Recorder, FinishedRunsGoToTheFolderWhichKeepsTheNewest) {
    testsupport::TempFolder folder("horde-replay-test");
    const std::filesystem::path replays = folder / "replays";
    std::vector<std::filesystem::path> written;
    Bytes lastBytes;
    {
        services::PreferenceStore store(folder / "preferences.sqlite3");
        services::PreferenceStore::useOnThisThread(&store);
        engine::Engine e;
        e.log().setEcho(false);
        std::string error;
        ASSERT_TRUE(installGameContent(e, error)) << error;
        // Keeps at most two files, so the third finished run has to push out the first.
        replay::Recorder& recorder = replay::Recorder::install(e, {replays, 2});
        for (int run = 0; run < 3; ++run) {
            ASSERT_TRUE(e.scenes().loadScene("Level1").ok());
            ASSERT_TRUE(recorder.recording());
            for (int i = 0; i < 30 + run; ++i) e.frame(1.0f / 60.0f);
            // A run's file appears when the next scene loads. In the first round there is none
            // yet; rounds two and three add the files of runs one and two, and loading the menu
            // adds the third.
            if (!recorder.lastFile().empty()) written.push_back(recorder.lastFile());
        }
        ASSERT_TRUE(e.scenes().loadScene("Menu").ok());   // not a level: the third run ends, none begins
        EXPECT_FALSE(recorder.recording());
        written.push_back(recorder.lastFile());
        lastBytes = recorder.last();
        services::PreferenceStore::useOnThisThread(nullptr);
    }
    ASSERT_EQ(written.size(), 3u);
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(replays)) kept.push_back(entry.path());
    std::sort(kept.begin(), kept.end());
    ASSERT_EQ(kept.size(), 2u) << "the newest two";
    EXPECT_TRUE(std::find(kept.begin(), kept.end(), written[0]) == kept.end());
    EXPECT_TRUE(std::find(kept.begin(), kept.end(), written[2]) != kept.end());
    std::ifstream in(written[2], std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, lastBytes);
    const replay::ReplayCheck c = check(bytes);
    ASSERT_TRUE(c.ok) << c.error;
    // The last run had 30 + 2 frames, so the newest file holds that run and not an earlier one.
    EXPECT_EQ(c.run.frames, 32u);
}

}  // namespace
