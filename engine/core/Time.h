#pragma once
#include <cstdint>

namespace engine {

// The engine's clocks. Game time advances by frame time x time scale; fixed steps run on game time at
// `fixedDeltaTime`; unscaled time and the frame count advance whatever the scale.
class Time {
public:
    double time() const { return inFixedStep_ ? fixedTime_ : time_; }   ///< Game time since start [s].
    double unscaledTime() const { return unscaledTime_; }                ///< Real frame time summed [s].
    double fixedTime() const { return fixedTime_; }                      ///< Game time of the last fixed step [s].
    /// Frame time x time scale [s]; the fixed step's length inside a fixed step.
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }       ///< This frame's real length [s].
    float fixedDeltaTime() const { return fixedDeltaTime_; }             ///< [s, > 0]; 1/50 by default.
    void setFixedDeltaTime(float dt);
    float timeScale() const { return timeScale_; }                       ///< [>= 0]
    void setTimeScale(float s) { timeScale_ = s < 0.0f ? 0.0f : s; }
    std::uint64_t frameCount() const { return frameCount_; }             ///< Frames begun since start.
    bool inFixedStep() const { return inFixedStep_; }

    int targetFrameRate() const { return targetFrameRate_; }            ///< Frames a second; -1 = as fast as possible.
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    /// The clocks of the current engine.
    static Time& get();

    /// Every clock value, for starting a replayed level on the clocks the recorded one started on.
    struct State {
        double time = 0.0, unscaledTime = 0.0, fixedTime = 0.0, fixedAccumulator = 0.0;
        float timeScale = 1.0f, fixedDeltaTime = 1.0f / 50.0f;
        std::uint64_t frameCount = 0;
    };
    State state() const {
        return {time_, unscaledTime_, fixedTime_, fixedAccumulator_, timeScale_, fixedDeltaTime_, frameCount_};
    }
    void restore(const State& s) {
        time_ = s.time; unscaledTime_ = s.unscaledTime; fixedTime_ = s.fixedTime; fixedAccumulator_ = s.fixedAccumulator;
        timeScale_ = s.timeScale; fixedDeltaTime_ = s.fixedDeltaTime; frameCount_ = s.frameCount;
    }

private:
    friend class Engine;
    double time_ = 0.0;
    double unscaledTime_ = 0.0;
    double fixedTime_ = 0.0;
    double fixedAccumulator_ = 0.0;
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    float fixedDeltaTime_ = 1.0f / 50.0f;
    float timeScale_ = 1.0f;
    std::uint64_t frameCount_ = 0;
    int targetFrameRate_ = -1;
    bool inFixedStep_ = false;
};

}  // namespace engine
