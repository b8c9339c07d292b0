#pragma once
// The desktop main loop. Each frame: take the devices' events, run the engine for the real time the last
// frame took (measured, at most `kMaxFrameTime`, so a stall or a breakpoint does not fire a burst of
// physics steps; the engine divides it into its own fixed steps), draw, show, then wait out the rest of
// the frame's share of the engine's target frame rate.
//
// Pacing follows the target each frame, since the game may change it at any time: when the display
// refreshes at the target rate the swap waits for the refresh (vsync); otherwise vsync is off and the
// loop sleeps to the target. A target of -1 ("as fast as the platform likes") keeps to the display's
// refresh, or to 60 frames a second when the display does not tell its rate.
//
// Borrows the engine, the window and the input; owns nothing.
#include <cstdint>
#include <functional>

namespace engine {

class DesktopInput;
class Engine;
class Window;

class AppLoop {
public:
    static constexpr float kMaxFrameTime = 0.1f;   ///< Longest frame handed to the engine [s].

    AppLoop(Engine& engine, Window& window, DesktopInput& input);

    /// Stop after this many frames [0 = run until the window closes or `requestQuit`].
    std::uint64_t maxFrames = 0;
    /// Game time handed to the engine each frame in place of the measured one [s, > 0; 0 = measured].
    /// A recorded run then plays alike on a fast and on a loaded machine; pacing is unchanged.
    float fixedFrameTime = 0.0f;
    /// Called at the start of each frame, before the events are taken, with the frame's number (from 0).
    std::function<void(std::uint64_t frame)> beforeEvents;
    /// Called after the engine ran the frame, before it is drawn.
    std::function<void(std::uint64_t frame)> afterFrame;
    /// When set, runs each frame in place of `engine.frame(dt)` (a replay feeds its recorded input and
    /// runs the frame with its recorded length); false ends the loop.
    std::function<bool(float dt)> runFrame;

    /// Runs frames until the window closes, `requestQuit` is called or `maxFrames` have run; the number
    /// of frames run.
    std::uint64_t run();
    /// Ends the loop after the current frame.
    void requestQuit() { quit_ = true; }

    /// Draws the engine's current state into the back buffer without showing it (for a frame grab).
    void draw();

    /// Frames a second the loop keeps to for a target frame rate and a display refresh rate [> 0].
    static int pacedRate(int targetFrameRate, int refreshRate);
    /// Whether the swap should wait for the display's refresh at that target and refresh rate.
    static bool wantsVsync(int targetFrameRate, int refreshRate);

private:
    void applyPacing(int targetFrameRate);

    Engine& engine_;
    Window& window_;
    DesktopInput& input_;
    bool quit_ = false;
    bool paced_ = false;    ///< Pacing has been set for `pacedTarget_`.
    int pacedTarget_ = 0;   ///< Target frame rate the pacing was last set for.
    int rate_ = 60;         ///< Frames a second the loop keeps to.
};

}  // namespace engine
