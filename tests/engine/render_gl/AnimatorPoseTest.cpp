#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/render/AnimatorPose.h"

namespace {

using namespace engine;

glm::vec3 up(const AnimatorPose::Offset& o) { return o.rotation * glm::vec3(0, 1, 0); }

TEST(AnimatorPoseTest, StatesPoseTheRigByTheWordsInTheirNames) {
    // A death ends lying on the back: up turns towards -forward, and the fall holds.
    for (const char* dead : {"Dead", "Death", "zombie_die"}) {
        const glm::vec3 lying = up(AnimatorPose::forState(dead, 1.0f));
        EXPECT_LT(lying.y, 0.1f) << dead;
        EXPECT_LT(lying.z, -0.9f) << dead;
        EXPECT_NEAR(up(AnimatorPose::forState(dead, 0.7f)).y, lying.y, 1e-4f) << dead << " stays down";
        EXPECT_GT(up(AnimatorPose::forState(dead, 0.1f)).y, 0.9f) << dead << " starts standing";
    }
    // A strike lunges forward at its middle and is back at its ends.
    const AnimatorPose::Offset lunge = AnimatorPose::forState("Attack", 0.5f);
    EXPECT_GT(lunge.translation.z, 0.3f);
    EXPECT_GT(up(lunge).z, 0.3f) << "leaning into the strike";
    EXPECT_NEAR(AnimatorPose::forState("Attack", 0.0f).translation.z, 0.0f, 1e-5f);
    // Walking bobs over each step and touches down between them.
    EXPECT_GT(AnimatorPose::forState("Walk", 0.25f).translation.y, 0.04f);
    EXPECT_NEAR(AnimatorPose::forState("Walk", 0.5f).translation.y, 0.0f, 1e-4f);
    EXPECT_GT(up(AnimatorPose::forState("Run", 0.1f)).z, 0.1f) << "a run leans forward";
    // A throw winds up backwards before it leans forward.
    EXPECT_LT(up(AnimatorPose::forState("Throw", 0.4f)).z, -0.1f);
    EXPECT_GT(up(AnimatorPose::forState("Throw", 0.6f)).z, 0.1f);
    // Anything else barely moves.
    const AnimatorPose::Offset idle = AnimatorPose::forState("Idle", 0.25f);
    EXPECT_LT(glm::length(idle.translation), 0.02f);
    EXPECT_GT(up(idle).y, 0.999f);
}

TEST(AnimatorPoseTest, TheFallPivotsAtTheFeetOfARigStandingAnywhere) {
    // A rig whose origin is at its middle (a character at 1 unit above the floor), turned and moved.
    const glm::mat4 frame = glm::rotate(glm::translate(glm::mat4(1.0f), {5, 1, -3}), glm::radians(90.0f), {0, 1, 0});
    const float feet = -1.0f;
    const glm::mat4 m = AnimatorPose::matrix(AnimatorPose::forState("Dead", 1.0f), frame, feet);
    const glm::vec3 footPoint = frame * glm::vec4(0, feet, 0, 1);
    const glm::vec3 headPoint = frame * glm::vec4(0, feet + 1.8f, 0, 1);
    const glm::vec3 foot = m * glm::vec4(footPoint, 1.0f);
    const glm::vec3 head = m * glm::vec4(headPoint, 1.0f);
    EXPECT_NEAR(foot.x, footPoint.x, 1e-4f);
    EXPECT_NEAR(foot.z, footPoint.z, 1e-4f);
    EXPECT_LT(head.y, footPoint.y + 0.5f) << "the head comes down to the floor";
    // The rig faces +x (turned 90 degrees), so falling back puts the head towards -x.
    EXPECT_LT(head.x, footPoint.x - 1.5f);

    // Blending halfway between standing and lying leans about half.
    const AnimatorPose::Offset half = AnimatorPose::blend({}, AnimatorPose::forState("Dead", 1.0f), 0.5f);
    EXPECT_NEAR(up(half).y, std::cos(glm::radians(43.0f)), 0.02f);
}

}  // namespace
