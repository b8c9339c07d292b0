#pragma once
#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"

// A follow camera that does not pass through walls behind its target: a ray cast backwards from the
// target pulls the camera in front of the first obstacle. It becomes a child of its target on load and
// moves each physics step.
class smoothFollowWithBumper : public engine::Behaviour {
    HORDE_TYPE(smoothFollowWithBumper)
public:
    static void describe(engine::Schema<smoothFollowWithBumper>& s);

protected:
    void onLoad() override;
    void fixedUpdate() override;

private:
    engine::Ref<engine::GameObject> target;     ///< What the camera follows. Level data.
    float distance = 3.0f;                      ///< Behind the target, in its frame [world units].
    float height = 1.0f;                        ///< Above the target, in its frame [world units].
    float damping = 5.0f;                       ///< Position smoothing rate [per second].
    bool smoothRotation = true;                 ///< Turn smoothly (true) or at once.
    float rotationDamping = 10.0f;              ///< Rotation smoothing rate [per second].
    glm::vec3 targetLookAtOffset{0.0f};         ///< Point looked at, in the target's frame.
    float bumperDistanceCheck = 2.5f;           ///< Length of the backward ray [world units].
    float bumperCameraHeight = 1.0f;            ///< Camera height above a hit point [world units].
    glm::vec3 bumperRayOffset{0.0f};            ///< Origin of the backward ray, in the target's frame.
};
