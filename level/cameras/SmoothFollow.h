#pragma once
#include "engine/core/Behaviour.h"

// The level camera's follow: trails `target` at a fixed horizontal distance, with smoothed height and
// heading, inside a rectangle of the ground plane, and looks at the target while strictly inside it.
// Runs after every frame's work (so after the shake); frame time is game time, so it holds still at
// time scale 0.
class SmoothFollow : public engine::Behaviour {
    HORDE_TYPE(SmoothFollow)
public:
    engine::Ref<engine::GameObject> target; ///< What the camera follows (the character). Level data.
    float distance = 10.0f;                 ///< Horizontal distance behind the target [world units].
    float height = 5.0f;                    ///< Height above the target [world units]; 25 from start on.
    float heightDamping = 2.0f;             ///< Height smoothing rate [per second].
    float rotationDamping = 3.0f;           ///< Heading smoothing rate [per second].
    float minPositionX = -10.0f;            ///< Bounds of the camera's world x and z. Level data.
    float maxPositionX = -10.0f;
    float minPositionZ = -10.0f;
    float maxPositionZ = -10.0f;

    static void describe(engine::Schema<SmoothFollow>& s);

    /// Interpolates angles in degrees the shorter way round; t is clamped to [0, 1].
    static float lerpAngle(float from, float to, float t);

protected:
    void onStart() override;
    void lateUpdate() override;
};
