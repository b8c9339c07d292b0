#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"

// Shakes the main camera when the character is hurt or an explosion goes off. The intensity falls by a
// fixed amount per frame (not per second, and the time scale does not stop it); shakes that move the
// camera suspend its SmoothFollow until they end. With the screen shake off in the player's settings
// (read at start) the camera keeps still and its follow runs on.
class ShakeCamera : public engine::Behaviour {
    HORDE_TYPE(ShakeCamera)
public:
    bool Shaking = false;                   ///< A shake runs, or has just ended and is not yet closed.

    void DoShakeRot();          ///< Rotation only, 0.1, lasts 5 frames; the follow goes on.
    void DoShakeTrans();        ///< Position only, 0.5, lasts 25 frames; suspends the follow.
    void DoShakeRotAndTran();   ///< Both, 0.3, lasts 16 frames; suspends the follow.

    static void describe(engine::Schema<ShakeCamera>& s);

protected:
    void onStart() override;
    void update() override;

private:
    void begin(float intensity, bool rotation, bool position, bool suspendFollow);

    float ShakeDecay = 0.0f;                ///< Taken off the intensity each frame.
    float ShakeIntensity = 0.0f;            ///< The shake runs while this is above 0.
    glm::vec3 OriginalPos{0.0f};            ///< Camera position when the shake started [world].
    glm::quat OriginalRot{1, 0, 0, 0};      ///< Camera rotation when the shake started [world].
    bool RotationMode = false;              ///< The shake perturbs the rotation.
    bool transformMode = false;             ///< The shake perturbs the position.
    bool still_ = false;                    ///< The player's settings turn the shake off (read at start).
};
