#include "engine/platform/AppLoop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <epoxy/gl.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/DesktopInput.h"
#include "engine/platform/Window.h"

namespace engine {

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kFallbackRate = 60;
// With vsync the swap does the waiting; the loop only sleeps up to this much before the deadline, which
// still paces a driver that ignores the swap interval (software GL under a virtual display does).
constexpr auto kVsyncSlack = std::chrono::microseconds(2000);
}  // namespace

AppLoop::AppLoop(Engine& engine, Window& window, DesktopInput& input) : engine_(engine), window_(window), input_(input) {}

int AppLoop::pacedRate(int targetFrameRate, int refreshRate) {
    if (targetFrameRate > 0) return targetFrameRate;
    return refreshRate > 0 ? refreshRate : kFallbackRate;
}

bool AppLoop::wantsVsync(int targetFrameRate, int refreshRate) {
    if (refreshRate <= 0) return targetFrameRate <= 0;
    return targetFrameRate <= 0 || targetFrameRate == refreshRate;
}

void AppLoop::applyPacing(int targetFrameRate) {
    if (paced_ && targetFrameRate == pacedTarget_) return;
    paced_ = true;
    pacedTarget_ = targetFrameRate;
    const int refresh = window_.refreshRate();
    rate_ = pacedRate(targetFrameRate, refresh);
    const bool vsync = wantsVsync(targetFrameRate, refresh);
    if (!window_.setVsync(vsync) && vsync) Log::get().info("the display refuses vsync; the loop paces the frames itself");
}

void AppLoop::draw() {
    const glm::ivec2 size = window_.drawableSize();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    // Whatever no camera covers (or everything, before a scene has a camera) shows as a plain colour.
    glClearColor(0.10f, 0.11f, 0.13f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    engine_.render();
}

std::uint64_t AppLoop::run() {
    quit_ = false;
    std::uint64_t frame = 0;
    applyPacing(engine_.time().targetFrameRate());
    Clock::time_point last = Clock::now() - std::chrono::microseconds(1000000 / rate_);
    Clock::time_point deadline = Clock::now();
    while (!quit_ && (maxFrames == 0 || frame < maxFrames)) {
        if (beforeEvents) beforeEvents(frame);
        if (!input_.pumpEvents()) break;

        const Clock::time_point start = Clock::now();
        const float measured = std::min(kMaxFrameTime, std::chrono::duration<float>(start - last).count());
        const float dt = fixedFrameTime > 0.0f ? std::min(kMaxFrameTime, fixedFrameTime) : measured;
        last = start;
        if (runFrame) {
            if (!runFrame(dt)) break;
        } else {
            engine_.frame(dt);
        }
        if (afterFrame) afterFrame(frame);
        ++frame;

        draw();
        window_.swap();

        // The game may have changed its target during the frame (the player's controller sets 60).
        applyPacing(engine_.time().targetFrameRate());
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate_));
        deadline += period;
        const Clock::time_point now = Clock::now();
        // Fallen behind by more than a frame (a load, a stall): start afresh rather than rush to catch up.
        if (deadline + period < now) deadline = now;
        const Clock::time_point wake = window_.vsync() ? deadline - kVsyncSlack : deadline;
        if (wake > now) std::this_thread::sleep_until(wake);
    }
    return frame;
}

}  // namespace engine
