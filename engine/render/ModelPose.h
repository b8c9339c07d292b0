#pragma once
#include <array>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "engine/render/AnimatorPose.h"
#include "engine/render/ModelRecipe.h"

namespace engine {

class Animator;

// How an articulated model stands at one moment: a turn of each joint about its pivot (after the part's
// own rest turn) and a rigid offset of the whole model about its feet. Chosen, like the offsets of
// AnimatorPose, by the words in the animator's state name and the clip time, and blended across a
// cross-fade joint by joint:
//
//   "walk"             a shamble: short steps, both arms stretched ahead, the head tilted
//   "run"              long steps, a gun held ahead in the right hand, the left steadying it
//   "stalk"            hunched and slow, arms hanging low and swinging, four steps a clip
//   "attack", "strike" both arms raised overhead, brought down at mid-clip, then back
//   "throw"            the right arm wound back and up, thrown over forward at mid-clip
//   "dead", "death", "die"  the fall of AnimatorPose, arms flung out, legs apart, the head back
//   "idle" and anything else  a breath, the gun held ahead
//
// Limbs hang along -y from their joint, so a negative pitch (about +x) swings them forward (+z); a
// positive pitch leans the torso and head forward.
struct ModelPose {
    AnimatorPose::Offset root;   ///< The whole model, about its feet (y = 0 of the model's frame).
    std::array<glm::quat, kModelJointCount> joints;

    ModelPose();

    glm::quat& joint(ModelJoint j) { return joints[static_cast<std::size_t>(j)]; }
    const glm::quat& joint(ModelJoint j) const { return joints[static_cast<std::size_t>(j)]; }

    /// The pose of a state at `clipTime` [0..1 of its clip].
    static ModelPose forState(std::string_view stateName, float clipTime);
    /// The pose the animator shows now, cross-fade included; the idle pose without a current state.
    static ModelPose of(const Animator& animator);
    /// `a` at weight 0 to `b` at weight 1.
    static ModelPose blend(const ModelPose& a, const ModelPose& b, float weight);

    /// Adds the recoil of a blow taken `since` seconds ago: torso and head thrown back, arms flung,
    /// gone after `kFlinchSeconds`.
    void flinch(float since);
    static constexpr float kFlinchSeconds = 0.3f;

    /// The world matrix of the whole body: `frame` moved by `root`.
    glm::mat4 rootMatrix(const glm::mat4& frame) const;
    /// The world matrix of every part of `model` under this pose, `frame` being the model's object's
    /// world matrix; `out` is resized to the part count.
    void partMatrices(const Model& model, const glm::mat4& frame, std::vector<glm::mat4>& out) const;
};

}  // namespace engine
