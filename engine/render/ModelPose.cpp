/*
 * Turns an animator's state name and clip time into joint turns plus one offset for the whole
 * body, then into matrices for a model's parts. A pose starts with straight joints, the state's
 * words choose which are turned, and a cross-fade mixes two such poses. A flinch is multiplied
 * onto a finished pose, so it must come after posing and before the matrices are taken. The
 * functions keep no state between calls: the same name and time give the same pose.
 */
#include "engine/render/ModelPose.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/Animator.h"

namespace engine {

namespace {

constexpr float kTau = glm::two_pi<float>();

// In a product such as roll(a) * pitch(b) the right-hand turn is applied first, so swapping the
// factors changes the pose.
glm::quat pitch(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(1.0f, 0.0f, 0.0f)); }
glm::quat roll(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f)); }
glm::quat yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f)); }

// NaN and both infinities become 0, so a bad time or weight shows the start of the range and never
// reaches the quaternions.
float clamp01(float t) { return std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f; }
bool has(std::string_view name, std::string_view word) { return AnimatorPose::mentions(name, word); }

/// `from` to `to` as `t` runs over [t0, t1], eased at both ends; `from` before and `to` after.
float ramp(float t, float t0, float t1, float from, float to) {
    // The clamped share is eased by u * u * (3 - 2u), which is flat at both ends, so chained ramps
    // join without a jerk. A quarter of the way through, u = 0.25 gives 0.156; halfway gives 0.5.
    const float u = clamp01((t - t0) / (t1 - t0));
    return glm::mix(from, to, u * u * (3.0f - 2.0f * u));
}

}  // namespace

ModelPose::ModelPose() { joints.fill(glm::quat(1.0f, 0.0f, 0.0f, 0.0f)); }

ModelPose ModelPose::forState(std::string_view name, float t) {
    t = clamp01(t);
    ModelPose p;
    // The body offset comes from AnimatorPose for the same name and time. The branches below add
    // the joints, and the attack also replaces part of this offset.
    p.root = AnimatorPose::forState(name, t);
    using J = ModelJoint;
    // The first matching group wins, so a name with both "dead" and "run" in it falls instead of
    // running.
    if (has(name, "dead") || has(name, "death") || has(name, "die")) {
        // Arms and legs go with the fall and stay where they landed.
        const float f = std::min(t / 0.45f, 1.0f);
        p.joint(J::LeftArm) = roll(-75.0f * f) * pitch(-30.0f * f);
        p.joint(J::RightArm) = roll(75.0f * f) * pitch(-20.0f * f);
        p.joint(J::LeftLeg) = roll(-14.0f * f) * pitch(-10.0f * f);
        p.joint(J::RightLeg) = roll(12.0f * f);
        p.joint(J::Head) = pitch(-25.0f * f) * yaw(30.0f * f);
        return p;
    }
    if (has(name, "attack") || has(name, "strike")) {
        // Raised overhead by 40 %, brought down by 55 % (where the blow lands), back to the reach by the end.
        const float arm = t < 0.4f ? ramp(t, 0.0f, 0.4f, -85.0f, -165.0f)
                        : t < 0.55f ? ramp(t, 0.4f, 0.55f, -165.0f, -45.0f)
                                    : ramp(t, 0.55f, 1.0f, -45.0f, -85.0f);
        // The lean starts and ends at 8 degrees, as the arms do at -85, so a repeated clip has no
        // jump. The head takes half the lean the other way: -14 at the full 28.
        const float lean = t < 0.4f ? ramp(t, 0.0f, 0.4f, 8.0f, -10.0f)
                         : t < 0.55f ? ramp(t, 0.4f, 0.55f, -10.0f, 28.0f)
                                     : ramp(t, 0.55f, 1.0f, 28.0f, 8.0f);
        // The body steps in with the blow rather than leaning through the wind-up.
        p.root.rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        p.root.translation.z = t < 0.4f ? 0.0f : t < 0.55f ? ramp(t, 0.4f, 0.55f, 0.0f, 0.35f) : ramp(t, 0.55f, 1.0f, 0.35f, 0.0f);
        p.joint(J::LeftArm) = pitch(arm) * roll(-8.0f);
        p.joint(J::RightArm) = pitch(arm) * roll(8.0f);
        p.joint(J::Torso) = pitch(lean);
        p.joint(J::Head) = pitch(-0.5f * lean);
        return p;
    }
    if (has(name, "throw")) {
        const float arm = t < 0.4f ? ramp(t, 0.0f, 0.4f, -30.0f, 150.0f)
                        : t < 0.6f ? ramp(t, 0.4f, 0.6f, 150.0f, -100.0f)
                                   : ramp(t, 0.6f, 1.0f, -100.0f, -30.0f);
        p.joint(J::RightArm) = pitch(arm);
        p.joint(J::LeftArm) = pitch(-60.0f) * roll(-10.0f);
        // The torso winds back to -20 degrees by 0.4, unwinds to 15 by 0.7 and holds that to the
        // end, since ramp stays at its last value.
        p.joint(J::Torso) = yaw(t < 0.4f ? ramp(t, 0.0f, 0.4f, 0.0f, -20.0f) : ramp(t, 0.4f, 0.7f, -20.0f, 15.0f));
        p.joint(J::LeftLeg) = pitch(-15.0f);
        p.joint(J::RightLeg) = pitch(12.0f);
        return p;
    }
    const bool run = has(name, "run");
    const bool stalk = has(name, "stalk");
    if (run || stalk || has(name, "walk")) {
        const float cycles = stalk ? 4.0f : 1.0f;   // as the offsets of AnimatorPose: a stalk clip is long
        // Whole cycles make s zero at both ends of the clip, so it loops smoothly. With four
        // cycles the first peak comes at t = 0.0625, with one at t = 0.25.
        const float s = std::sin(kTau * t * cycles);
        if (run) {
            // The legs take opposite signs of s: at s = 1 the left is 40 degrees forward and the
            // right 40 back.
            p.joint(J::LeftLeg) = pitch(-40.0f * s);
            p.joint(J::RightLeg) = pitch(40.0f * s);
            p.joint(J::RightArm) = pitch(-80.0f + 6.0f * s);
            p.joint(J::LeftArm) = pitch(-62.0f - 6.0f * s) * roll(18.0f);
            p.joint(J::Torso) = pitch(6.0f) * yaw(8.0f * s);
            return p;
        }
        if (stalk) {
            p.joint(J::LeftLeg) = pitch(-24.0f * s);
            p.joint(J::RightLeg) = pitch(24.0f * s);
            p.joint(J::LeftArm) = pitch(-25.0f + 28.0f * s) * roll(-12.0f);
            p.joint(J::RightArm) = pitch(-25.0f - 28.0f * s) * roll(12.0f);
            p.joint(J::Torso) = pitch(12.0f) * yaw(-6.0f * s);
            p.joint(J::Head) = pitch(-18.0f);
            return p;
        }
        p.joint(J::LeftLeg) = pitch(-24.0f * s);
        p.joint(J::RightLeg) = pitch(24.0f * s);
        p.joint(J::LeftArm) = pitch(-82.0f - 8.0f * s) * roll(-4.0f);
        p.joint(J::RightArm) = pitch(-88.0f + 8.0f * s) * roll(4.0f);
        p.joint(J::Torso) = pitch(8.0f) * roll(4.0f * s);
        p.joint(J::Head) = roll(14.0f) * pitch(10.0f);
        return p;
    }
    const float breath = std::sin(kTau * t);
    p.joint(J::RightArm) = pitch(-78.0f + 2.0f * breath);
    p.joint(J::LeftArm) = pitch(-60.0f + 2.0f * breath) * roll(18.0f);
    p.joint(J::Torso) = pitch(2.0f * breath);
    return p;
}

ModelPose ModelPose::of(const Animator& animator) {
    const std::string& current = animator.currentStateName();
    if (current.empty()) return forState("idle", 0.0f);
    const ModelPose now = forState(current, animator.clipTime());
    if (!animator.isInTransition()) return now;
    // During a cross-fade the outgoing state is posed at its own clip time, so it keeps moving
    // while it fades.
    const ModelPose before = forState(animator.previousStateName(), animator.previousClipTime());
    return blend(before, now, animator.transitionWeight());
}

ModelPose ModelPose::blend(const ModelPose& a, const ModelPose& b, float weight) {
    const float w = clamp01(weight);
    ModelPose p;
    p.root = AnimatorPose::blend(a.root, b.root, w);
    // Slerp turns each joint along the shorter arc at an even rate; mixing the components directly
    // would not keep the quaternions at unit length.
    for (std::size_t j = 0; j < kModelJointCount; ++j) p.joints[j] = glm::slerp(a.joints[j], b.joints[j], w);
    return p;
}

void ModelPose::flinch(float since) {
    // Written as a negated comparison so that NaN is turned away along with negative times.
    if (!(since >= 0.0f) || since >= kFlinchSeconds) return;
    const float k = 1.0f - since / kFlinchSeconds;
    // Squaring makes the recoil sharp at first and soft at the end: 0.15 s after the blow k is 0.5
    // and strength 0.25, so the torso tips back 5.5 degrees.
    const float strength = k * k;
    using J = ModelJoint;
    // The recoil stands on the left, so it turns the already posed joint about its parent's axes.
    // Calling this twice on one pose adds the recoil twice.
    joint(J::Torso) = pitch(-22.0f * strength) * joint(J::Torso);
    joint(J::Head) = pitch(-28.0f * strength) * joint(J::Head);
    joint(J::LeftArm) = pitch(25.0f * strength) * roll(-20.0f * strength) * joint(J::LeftArm);
    joint(J::RightArm) = pitch(25.0f * strength) * roll(20.0f * strength) * joint(J::RightArm);
    root.translation.z -= 0.12f * strength;
}

glm::mat4 ModelPose::rootMatrix(const glm::mat4& frame) const {
    // The whole model turns about its feet, the origin of its frame.
    return frame * glm::translate(glm::mat4(1.0f), root.translation) * glm::mat4_cast(root.rotation);
}

void ModelPose::partMatrices(const Model& model, const glm::mat4& frame, std::vector<glm::mat4>& out) const {
    out.resize(model.parts.size());
    const glm::mat4 base = rootMatrix(frame);
    // One pass is enough because a part's parent has a lower index, so its matrix is already
    // written. The recipe reader enforces that order.
    for (std::size_t i = 0; i < model.parts.size(); ++i) {
        const Model::Part& part = model.parts[i];
        glm::quat turn = part.rest;
        // The joint turn is applied before the rest turn, about the part's own axes. None has no
        // entry in the joints array and must be skipped.
        if (part.joint != ModelJoint::None) turn = turn * joint(part.joint);
        const glm::mat4 local = glm::translate(glm::mat4(1.0f), part.at) * glm::mat4_cast(turn);
        // Parts without a parent follow the moved body, except grounded ones, which stay on the
        // object's frame when the body falls or steps.
        const glm::mat4& parent = part.parent >= 0 ? out[static_cast<std::size_t>(part.parent)] : part.grounded ? frame : base;
        out[i] = parent * local;
    }
}

}  // namespace engine
