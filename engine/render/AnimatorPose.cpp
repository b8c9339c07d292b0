/*
 * Poses a figure procedurally from the name of its animator state and the clip's progress. The
 * state name is searched for lower-case keywords, the first matching family sets an offset (a
 * translation and a rotation), and during a transition the offsets of the old and new states are
 * blended. The matrix step then turns the offset about a pivot within a given frame. Nothing is
 * kept between calls, so the same inputs give the same pose.
 */
#include "engine/render/AnimatorPose.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "engine/anim/Animator.h"

namespace engine {

namespace {

constexpr float kTau = glm::two_pi<float>();

bool contains(std::string_view name, std::string_view word) { return AnimatorPose::mentions(name, word); }

// A positive angle tips the top of the body towards +z, the way the attack lunges; a negative one
// tips it backwards.
glm::quat pitch(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(1.0f, 0.0f, 0.0f)); }
glm::quat roll(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f)); }

// NaN and both infinities give 0, so a bad clip time or weight cannot spread into the matrices.
float clamp01(float t) { return std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f; }

}  // namespace

bool AnimatorPose::mentions(std::string_view name, std::string_view word) {
    if (word.size() > name.size()) return false;
    for (std::size_t i = 0; i + word.size() <= name.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < word.size() && same; ++k) {
            // Only `name` is lowered, so `word` must already be lower case or it can never match.
            same = std::tolower(static_cast<unsigned char>(name[i + k])) == word[k];
        }
        if (same) return true;
    }
    return false;
}

AnimatorPose::Offset AnimatorPose::forState(std::string_view name, float t) {
    t = clamp01(t);
    Offset o;
    // The order of these tests is the priority: a name holding both "dead" and "run" falls.
    if (contains(name, "dead") || contains(name, "death") || contains(name, "die")) {
        // Gravity: the fall speeds up until the back meets the ground at 45 % of the clip, then stays.
        const float f = std::min(t / 0.45f, 1.0f);
        // Halfway through the fall, t = 0.225, f is 0.5 and fall 0.25: 21.5 degrees back.
        const float fall = f * f;
        o.rotation = pitch(-86.0f * fall);
        // Lying down, half the body's depth would sink below the floor; lift it back out.
        o.translation.y = 0.22f * fall;
        return o;
    }
    if (contains(name, "attack") || contains(name, "strike")) {
        // Zero at both ends and 1 at t = 0.5, so the lunge starts and finishes at rest.
        const float lunge = std::sin(glm::pi<float>() * t);
        o.translation.z = 0.4f * lunge;
        o.rotation = pitch(24.0f * lunge);
        return o;
    }
    if (contains(name, "throw")) {
        // Wind up until 40 % of the clip, release through 60 %, settle by the end.
        const float lean = t < 0.4f ? -14.0f * std::sin(glm::half_pi<float>() * t / 0.4f)
                         : t < 0.6f ? glm::mix(-14.0f, 20.0f, (t - 0.4f) / 0.2f)
                                    : 20.0f * (1.0f - (t - 0.6f) / 0.4f);
        o.rotation = pitch(lean);
        return o;
    }
    const bool run = contains(name, "run");
    const bool stalk = contains(name, "stalk");
    if (run || stalk || contains(name, "walk")) {
        // Two steps a cycle: the body rises over each foot and sways towards it.
        const float cycles = stalk ? 4.0f : 1.0f;   // a stalk clip is long and slow; its steps are many
        const float phase = kTau * t * cycles;
        // The absolute value gives two rises per sine cycle, while the signed sine below leans to
        // opposite sides on them.
        o.translation.y = (run ? 0.09f : 0.06f) * std::abs(std::sin(phase));
        o.rotation = pitch(run ? 10.0f : stalk ? 14.0f : 3.0f) * roll((run ? 4.0f : 3.0f) * std::sin(phase));
        return o;
    }
    // Names without a keyword get this slight bob.
    o.translation.y = 0.015f * std::sin(kTau * t);
    return o;
}

AnimatorPose::Offset AnimatorPose::of(const Animator& animator) {
    const std::string& current = animator.currentStateName();
    if (current.empty()) return {};
    const Offset now = forState(current, animator.clipTime());
    if (!animator.isInTransition()) return now;
    const Offset before = forState(animator.previousStateName(), animator.previousClipTime());
    return blend(before, now, animator.transitionWeight());
}

AnimatorPose::Offset AnimatorPose::blend(const Offset& a, const Offset& b, float weight) {
    const float w = clamp01(weight);
    return {glm::mix(a.translation, b.translation, w), glm::slerp(a.rotation, b.rotation, w)};
}

glm::mat4 AnimatorPose::matrix(const Offset& offset, const glm::mat4& frame, float pivotHeight) {
    const glm::vec3 pivot(0.0f, pivotHeight, 0.0f);
    glm::mat4 local = glm::translate(glm::mat4(1.0f), pivot + offset.translation);
    local *= glm::mat4_cast(offset.rotation);
    local = glm::translate(local, -pivot);
    // The offset acts along the frame's axes, yet the result applies to points outside it; `frame`
    // must be invertible.
    return frame * local * glm::inverse(frame);
}

}  // namespace engine
