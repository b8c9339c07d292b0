#pragma once
// The data of an animation state machine, shared by every Animator that uses it: the parameters with
// their defaults, the states (each a clip of some duration, looping or not, with timed events), and the
// transitions between states with their conditions. Level data defines controllers in JSON
// (content/animators/*.json); `fromJson` checks a definition completely, so a broken one never reaches
// an Animator. The controller is immutable once made; Animators only read it.
//
// Lists of structures cannot be reflected, so the loader calls `fromJson` rather than filling fields.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/data/Asset.h"
#include "engine/core/Value.h"

namespace engine {

enum class AnimatorParameterKind : int { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterKind kind = AnimatorParameterKind::Float;
    float defaultFloat = 0.0f;     ///< Float parameters.
    int defaultInt = 0;            ///< Int parameters.
    bool defaultBool = false;      ///< Bool parameters (triggers always start unset).
};

/// At normalised time `time` of its state, the operation `op` is called with `arg` on every component
/// of the animated object that has an operation of that name.
struct AnimationEvent {
    float time = 0.0f;             ///< [0, 1] of the state's duration; a looping state fires it every cycle.
    std::string op;
    Value arg;                     ///< None when the event gives no argument.
};

/// Over its state's clip, one value of the animated object or of an object below it follows a line
/// through keys: the local position or scale of its transform, or a number or vector field of one of its
/// components (a Text's colour, say). Between keys the value is interpolated linearly; before the first
/// and after the last it holds that key's value.
struct AnimationCurve {
    struct Key {
        float time = 0.0f;          ///< [0, 1] of the state's duration.
        glm::vec4 value{0.0f};      ///< The first `width` entries are used.
    };
    /// The object driven: child names from the animated object joined by '/'; empty for the object itself.
    std::string path;
    /// "Transform" for the object's transform, else the type name of one of its components.
    std::string component;
    /// "localPosition" or "localScale" of a Transform; else a reflected float, vec2, vec3 or vec4 field.
    std::string field;
    int width = 1;                  ///< Numbers in each key's value [1 .. 4]; the field's kind must match.
    std::vector<Key> keys;          ///< At least one, sorted by time.

    /// The value at clip position `t` [0, 1].
    glm::vec4 sample(float t) const;
};

struct AnimatorState {
    std::string name;
    float duration = 1.0f;         ///< Length of one cycle [seconds at speed 1, > 0].
    bool loop = false;             ///< Repeats; otherwise holds its last pose once normalised time reaches 1.
    float speed = 1.0f;            ///< Playback rate [>= 0], multiplied by the Animator's.
    std::vector<AnimationEvent> events;   ///< Sorted by time.
    std::vector<AnimationCurve> curves;   ///< Values the state drives while it is the current one.
};

enum class AnimatorConditionMode : int { Greater, Less, Equals, NotEqual, If, IfNot };

struct AnimatorCondition {
    int parameter = -1;            ///< Index into the controller's parameters.
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;        ///< Greater, Less (float or int parameters), Equals, NotEqual (int parameters).
};

struct AnimatorTransition {
    static constexpr int kAnyState = -1;
    int from = kAnyState;          ///< Source state index, or kAnyState.
    int to = 0;                    ///< Destination state index.
    std::vector<AnimatorCondition> conditions;   ///< All must hold.
    bool hasExitTime = false;
    /// Normalised time of the source state from which the transition may be taken [>= 0]. A looping
    /// source offers it once a cycle, in the frame that passes exitTime + k; a non-looping one from then on.
    float exitTime = 1.0f;
    float duration = 0.0f;         ///< Cross-fade from the source state [seconds at speed 1, >= 0]; 0 cuts.
    /// Whether another transition may cut this one's cross-fade short; otherwise none is considered
    /// until the fade is over.
    bool canInterrupt = false;
    /// For transitions from any state: also taken when the destination is already the current state.
    bool canTransitionToSelf = false;
};

class AnimatorController : public Asset {
    HORDE_TYPE(AnimatorController)
public:
    /// The name that stands for every state as a transition's source.
    static constexpr const char* kAnyStateName = "any state";

    std::string defaultState;      ///< The state an Animator starts in; the first state when empty.

    const std::vector<AnimatorParameter>& parameters() const { return parameters_; }
    const std::vector<AnimatorState>& states() const { return states_; }
    /// In the order they are tried: transitions from any state first, then from states, each in file order.
    const std::vector<AnimatorTransition>& transitions() const { return transitions_; }

    /// Index of the parameter or state of that name; -1 when none.
    int parameterIndex(std::string_view name) const;
    int stateIndex(std::string_view name) const;
    /// Index of `defaultState` (0 when it is empty).
    int defaultStateIndex() const;

    /// A controller from its JSON definition; null with a message naming the offending field otherwise.
    ///   { "name": "Zombie", "defaultState": "Walk",
    ///     "parameters": [ {"name": "Speed", "type": "float", "default": 0}, {"name": "Attack", "type": "trigger"} ],
    ///     "states": [ {"name": "Walk", "duration": 1.2, "loop": true},
    ///                 {"name": "Attack", "duration": 1.0, "events": [ {"time": 0.5, "op": "attackplayer"} ]},
    ///                 {"name": "Grow", "duration": 0.5, "curves": [ {"path": "Model", "component": "Transform",
    ///                   "field": "localScale", "keys": [ {"time": 0, "value": [0, 0, 0]},
    ///                                                    {"time": 1, "value": [1, 1, 1]} ]} ]} ],
    ///     "transitions": [ {"from": "Walk", "to": "Attack", "conditions": [ {"param": "Attack", "mode": "if"} ]},
    ///                      {"from": "Attack", "to": "Walk", "exitTime": 1.0, "duration": 0.1} ] }
    /// Parameter types: float, int, bool, trigger. Condition modes: greater, less, equals, notEqual, if, ifNot.
    /// Optional state keys: loop (false), speed (1), events, curves (a curve's path is optional, its
    /// component and field are checked when the Animator first drives them; each key's value is a
    /// number or a list of 2 to 4 numbers, the same width in every key); transition keys: conditions, exitTime,
    /// duration (0), canInterrupt (false), canTransitionToSelf (false). A "type" key, when present, must
    /// read "AnimatorController". Unknown keys are errors.
    static std::unique_ptr<AnimatorController> fromJson(const nlohmann::json& j, std::string& error);
    /// The same from a file; the message names the file. The name defaults to the file's stem.
    static std::unique_ptr<AnimatorController> fromFile(const std::filesystem::path& file, std::string& error);

    static void describe(Schema<AnimatorController>& s);

private:
    std::vector<AnimatorParameter> parameters_;
    std::vector<AnimatorState> states_;
    std::vector<AnimatorTransition> transitions_;
};

}  // namespace engine
