#pragma once
// Plays an AnimatorController on its object: holds the parameter values, the current state and its
// normalised time, and the cross-fade from the previous state while a transition blends. The
// AnimationSystem advances every live Animator once a frame, after the behaviours' updates, by the
// frame's game time (so time scale 0 freezes it) unless `unscaledTime` is set. One step:
//
//   1. the current state's normalised time advances by dt x speed x state speed / state duration;
//   2. the state's events whose time was passed (over (previous, now]; on a state's first step from 0
//      inclusive; in every cycle of a looping state) call their operation, in time order;
//   3. at most one transition is taken: the first, in the controller's order, whose conditions hold and
//      whose exit time (if any) allows it; the triggers it tests are consumed and the new state starts at 0;
//   4. the curves of the state now current set their values for its clip position (a cross-fade blends
//      poses only: curves follow the current state alone). A curve writes only a value that differs from
//      the one in place, so a held pose costs no transform change; a curve whose object, component or
//      field is missing is reported once and skipped.
//
// A trigger stays set until a transition consumes it (or resetTrigger). Parameter values and the state
// go back to the controller's defaults when the Animator is switched off, unless `keepStateOnDisable`.
// Owns its parameter values; borrows the controller from the asset registry.
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"

namespace engine {

class Animator : public Component {
    HORDE_TYPE(Animator)
public:
    AnimatorController* controller = nullptr;   ///< The state machine played. Level data.
    float speed = 1.0f;                         ///< Playback rate [>= 0; 0 freezes].
    bool unscaledTime = false;                  ///< Advances on real time, so it plays while the game is paused.
    bool keepStateOnDisable = false;            ///< Keeps state and parameters when switched off and on again.

    ~Animator() override;

    // Parameters by name. A name the controller lacks, or of another kind, is logged once and ignored.
    void setFloat(std::string_view name, float value);                ///< Read by the next step's conditions.
    float getFloat(std::string_view name) const;             ///< 0 for an unknown parameter.
    void setInteger(std::string_view name, int value);                ///< Read by the next step's conditions.
    int getInteger(std::string_view name) const;             ///< 0 for an unknown parameter.
    void setBool(std::string_view name, bool value);                  ///< Read by the next step's conditions.
    bool getBool(std::string_view name) const;               ///< Also whether a trigger is set.
    void setTrigger(const std::string& name);                ///< Set until a transition consumes it.
    void resetTrigger(const std::string& name);              ///< Withdraws a trigger no transition has used yet.
    /// Jumps to the state at normalised time 0, without a transition; false when there is no such state.
    bool play(const std::string& stateName);

    /// The current state; empty without a controller.
    const std::string& currentStateName() const;
    /// Time in the current state in cycles of its duration [>= 0]; keeps counting past 1 (2.5 is half way
    /// through the third cycle of a looping state, or the held end of a non-looping one).
    float normalizedTime() const { return time_; }
    /// Position in the current state's clip for posing [0, 1]: the fraction of the cycle when looping,
    /// min(normalizedTime, 1) otherwise.
    float clipTime() const;
    /// Time since the current state began, in seconds of its clip (normalised time x duration) [>= 0].
    float stateSeconds() const;
    /// A transition's cross-fade is under way: the previous state still shows, with weight 1 - transitionWeight.
    bool isInTransition() const { return fade_ != nullptr; }
    const std::string& previousStateName() const;            ///< Empty unless in a transition.
    float previousClipTime() const;                          ///< [0, 1]; 0 unless in a transition.
    float transitionWeight() const;                          ///< Weight of the current state [0, 1]; 1 when not fading.

    /// Runs one step of `dt` seconds (the AnimationSystem calls it each frame).
    void step(float dt);

    static void describe(Schema<Animator>& s);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    struct Param { float f = 0.0f; int i = 0; bool b = false; };

    /// Takes the controller's defaults and default state when the controller is new or changed; false
    /// without a controller.
    bool bind();
    /// Index of the parameter, warning once per name when it is missing or of another kind.
    int param(std::string_view name, AnimatorParameterKind kind, bool triggerToo = false) const;
    void enter(int state, const AnimatorTransition* via);
    bool conditionsHold(const AnimatorTransition& t) const;
    bool exitTimeAllows(const AnimatorTransition& t, float before, float now) const;
    bool fireEvents(float before, float now);
    void applyCurves();
    void applyCurve(const AnimationCurve& curve, float t);
    /// Logs `what` about a curve once per curve and Animator.
    void curveWarning(const AnimationCurve& curve, const std::string& what);
    const AnimatorState* state(int i) const;

    friend class AnimationSystem;   // takes the room below at scene load

    const AnimatorController* bound_ = nullptr;
    std::vector<Param> params_;
    int state_ = -1;
    unsigned entries_ = 0;               ///< Counts state entries, so a step notices a jump made by an event.
    float time_ = 0.0f;
    bool fresh_ = true;                  ///< No step has run in this state yet: events at 0 are still due.
    const AnimatorTransition* fade_ = nullptr;
    int previous_ = -1;
    float previousTime_ = 0.0f;
    float fadeElapsed_ = 0.0f;
    mutable std::vector<std::string> warned_;
    std::vector<Component*> receivers_;   ///< Scratch list of the components an event goes to.
    bool firing_ = false;                 ///< An event's operation is running.
};

}  // namespace engine
