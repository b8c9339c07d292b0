// Clocks, fixed steps, scheduled calls and routines, at time scale 1 and 0.
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

using namespace engine;
using enginetest::Journal;
using enginetest::Recorder;
using Lines = std::vector<std::string>;

namespace {

// Counts its own fixed steps and runs routines that journal when they wake.
class Waiter : public Behaviour {
    HORDE_TYPE(Waiter)
public:
    int fixedSteps = 0;
    int ticks = 0;
    // Must be set before a waiting routine is started, as the routines write through it unchecked.
    Journal* journal = nullptr;
    void Tick() { ++ticks; }
    static void describe(Schema<Waiter>& s) { s.inherit<Behaviour>(); s.op("Tick", &Waiter::Tick); }

    Routine waitSeconds(double s) {
        co_await seconds(s);
        journal->lines.push_back("seconds");
    }
    Routine waitFrames(int n) {
        co_await frames(n);
        journal->lines.push_back("frames");
    }
    // Takes three frames: one for nextFrame, then two for the inner routine, whose end and this
    // one's fall in the same frame.
    Routine chain() {
        journal->lines.push_back("chain start");
        co_await nextFrame();
        co_await waitFrames(2);  // an awaited routine runs to its end inside this one
        journal->lines.push_back("chain end");
    }

protected:
    void fixedUpdate() override { ++fixedSteps; }
};

class TimeAndScheduling : public ::testing::Test {
protected:
    void SetUp() override {
        e.scenes().registerScene("S", [&](Scene& s, std::string&) {
            obj = s.createObject("W");
            w = &obj->addComponent<Waiter>();
            w->journal = &j;
            return true;
        });
        e.scenes().loadScene("S");
        // Starts the behaviour at game time 0, but still counts as a frame.
        e.frame(0.0f);  // starts
    }
    void run(int n, float dt = 1.0f / 60.0f) { for (int i = 0; i < n; ++i) e.frame(dt); }

    Engine e;
    Journal j;
    GameObject* obj = nullptr;
    Waiter* w = nullptr;
};

}  // namespace

TEST_F(TimeAndScheduling, FixedStepsFollowGameTime) {
    run(60);  // one second at 60 frames a second
    // One second of game time holds 50 steps of 0.02 s, whatever the frame rate.
    EXPECT_EQ(w->fixedSteps, 50);
    EXPECT_NEAR(e.time().time(), 1.0, 1e-6);
    e.time().setTimeScale(2.0f);
    run(30);
    // 30 frames are half a second of real time, doubled to one second of game time: 50 more steps,
    // while the unscaled clock reads 1.0 + 0.5 = 1.5.
    EXPECT_EQ(w->fixedSteps, 100);
    EXPECT_NEAR(e.time().time(), 2.0, 1e-6);
    EXPECT_NEAR(e.time().unscaledTime(), 1.5, 1e-6);
    // 60 + 30 frames here, plus the one in SetUp.
    EXPECT_EQ(e.time().frameCount(), 91u);
}

TEST_F(TimeAndScheduling, InvokeRunsOnGameTimeAndSurvivesDeactivation) {
    w->invoke(&Waiter::Tick, 0.5f);
    w->invokeRepeating("Tick", 1.0f, 0.25f);
    // 29 frames reach about 0.483 s, just short of the call due at 0.5 s; the 30th frame brings
    // it.
    run(29);
    EXPECT_EQ(w->ticks, 0);
    run(1);
    EXPECT_EQ(w->ticks, 1);
    obj->setActive(false);  // scheduled calls keep running while inactive
    run(30);
    // At 1.0 s the repeating call fires for the first time. The next 30 frames add those at 1.25
    // and 1.5 s, which makes 4.
    EXPECT_EQ(w->ticks, 2);
    run(30);
    EXPECT_EQ(w->ticks, 4);
    w->cancelInvoke();
    run(60);
    EXPECT_EQ(w->ticks, 4);
    EXPECT_FALSE(w->isInvoking());
}

TEST_F(TimeAndScheduling, RepeatingCallCatchesUpInALongFrame) {
    // 0.125 is exact in binary, so the due times add up to 1.0 without rounding and the ninth call
    // falls within the frame.
    w->invokeRepeating(&Waiter::Tick, 0.0f, 0.125f);
    e.frame(1.0f);
    EXPECT_EQ(w->ticks, 9);  // at 0, 0.125, ..., 1.0
}

TEST_F(TimeAndScheduling, TimeScaleZeroStopsGameTimeButNotFrames) {
    w->invoke(&Waiter::Tick, 0.1f);
    w->startRoutine(w->waitSeconds(0.1));
    w->startRoutine(w->waitFrames(3));
    const int steps = w->fixedSteps;
    e.time().setTimeScale(0.0f);
    // Ten frames are more than the three that waitFrames needs, while the call and the wait of 0.1
    // s get no game time at all.
    run(10);
    EXPECT_EQ(w->ticks, 0);
    EXPECT_EQ(w->fixedSteps, steps);
    EXPECT_EQ(j.take(), (Lines{"frames"})) << "frame-counted waits go on at time scale 0";
    EXPECT_NEAR(e.time().time(), 0.0, 1e-9);
    e.time().setTimeScale(1.0f);
    // Six frames of 1/60 s make up the 0.1 s that both the call and the routine still have to
    // wait.
    run(6);
    EXPECT_EQ(w->ticks, 1);
    EXPECT_EQ(j.take(), (Lines{"seconds"}));
    EXPECT_GT(w->fixedSteps, steps);
}

TEST_F(TimeAndScheduling, FrameWaitsCountFramesAndRoutinesNest) {
    w->startRoutine(w->chain());
    EXPECT_EQ(j.take(), (Lines{"chain start"})) << "a routine runs at once up to its first wait";
    run(1);
    EXPECT_TRUE(j.take().empty());
    run(1);
    EXPECT_TRUE(j.take().empty());
    run(1);
    EXPECT_EQ(j.take(), (Lines{"frames", "chain end"}));
    EXPECT_EQ(e.routines().size(), 0u);
}

TEST_F(TimeAndScheduling, RoutinesStopWhenTheirObjectIsDeactivated) {
    w->startRoutine(w->waitSeconds(0.05));
    w->startRoutine(w->chain());
    // Throws away "chain start", written when the routine was started, so that the later check for
    // an empty journal holds.
    j.take();
    obj->setActive(false);
    EXPECT_EQ(e.routines().size(), 0u);
    obj->setActive(true);
    // Half a second is far beyond both waits, so a routine that came back with the reactivated
    // object would have written by now.
    run(30);
    EXPECT_TRUE(j.take().empty());
    EXPECT_FALSE(w->startRoutine(Routine())) << "an empty routine is refused";
}

TEST_F(TimeAndScheduling, ReplyWaitsForAFuture) {
    std::promise<int> p;
    std::future<int> f = p.get_future();
    int got = 0;
    // The captures live in the lambda object and not in the coroutine frame, so `routine` must
    // stay alive until the coroutine has finished; a temporary lambda would not.
    auto routine = [&]() -> Routine {
        got = co_await reply(f);
    };
    w->startRoutine(routine());
    run(3);
    EXPECT_EQ(got, 0);
    // Fulfilled between frames; the routine picks the value up in the next one.
    p.set_value(42);
    run(1);
    EXPECT_EQ(got, 42);
}
