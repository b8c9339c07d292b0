#pragma once
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine {

class Animator;

// How the renderer poses plain meshes from their animator: the whole rig under the animator's object is
// moved by a small rigid offset chosen by the current state's name and clip time, pivoting at the rig's
// feet. Articulated models (ModelRig) take this offset for their whole body and turn their joints by
// ModelPose on top. State names are matched by the words they contain, in any case:
//
//   "walk", "run", "stalk"     a step bob with a sway; a run and a stalk lean forward
//   "attack", "strike"         a lunge forward and back
//   "throw"                    a wind-up leaning back, then a lean forward
//   "dead", "death", "die"     a fall onto the back, held at the end
//   "idle" and anything else   a slow breath
//
// A cross-fade between two states blends their offsets by the transition's weight.
class AnimatorPose {
public:
    /// A rigid offset in the animator object's own frame (forward +z, up +y), about the pivot.
    struct Offset {
        glm::vec3 translation{0.0f};                 ///< [world units]
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< Unit quaternion.
    };

    /// Whether `name` contains `word` (lower case), in any case: how a state's name picks its pose.
    static bool mentions(std::string_view name, std::string_view word);
    /// The offset of a state at `clipTime` [0..1 of its clip].
    static Offset forState(std::string_view stateName, float clipTime);
    /// The offset the animator shows now, cross-fade included; none without a current state.
    static Offset of(const Animator& animator);
    /// `a` at weight 0 to `b` at weight 1.
    static Offset blend(const Offset& a, const Offset& b, float weight);

    /// The world matrix that moves a model of the rig: `frame` is the animator object's world matrix
    /// and `pivotHeight` the height of the rig's feet above its origin in that frame [world units].
    static glm::mat4 matrix(const Offset& offset, const glm::mat4& frame, float pivotHeight);
};

}  // namespace engine
