/*
 * Jitters its object's transform around a pose recorded when a shake begins. The DoShake
 * operations differ only in what they pass to begin, which stores the pose, strength and modes;
 * update then applies a fresh random offset each frame and lowers the strength. Once the strength
 * is used up, the next update closes the shake and hands the camera back to the main camera's
 * SmoothFollow.
 */
#include "level/cameras/ShakeCamera.h"

#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "level/cameras/SmoothFollow.h"
#include "services/PlayerSettings.h"

namespace {
// Null without a main camera or when it carries no SmoothFollow, so callers test the result.
SmoothFollow* mainFollow() {
    engine::Camera* cam = engine::Camera::main();
    return cam ? cam->gameObject().getComponent<SmoothFollow>() : nullptr;
}
}  // namespace

void ShakeCamera::describe(engine::Schema<ShakeCamera>& s) {
    s.inherit<engine::Behaviour>();
    s.field("Shaking", &ShakeCamera::Shaking)
        .field("ShakeDecay", &ShakeCamera::ShakeDecay)
        .field("ShakeIntensity", &ShakeCamera::ShakeIntensity)
        .field("OriginalPos", &ShakeCamera::OriginalPos)
        .field("OriginalRot", &ShakeCamera::OriginalRot)
        .field("RotationMode", &ShakeCamera::RotationMode)
        .field("transformMode", &ShakeCamera::transformMode);
    s.op("DoShakeRot", &ShakeCamera::DoShakeRot)
        .op("DoShakeTrans", &ShakeCamera::DoShakeTrans)
        .op("DoShakeRotAndTran", &ShakeCamera::DoShakeRotAndTran);
}

void ShakeCamera::onStart() {
    Shaking = false;
    // Read once here, so begin and update agree on whether the follow is suspended and released.
    still_ = !services::PlayerSettings::load().screenShake;
}

void ShakeCamera::begin(float intensity, bool rotation, bool position, bool suspendFollow) {
    // A shake started during another records the already shaken pose.
    OriginalPos = transform().position();
    OriginalRot = transform().rotation();
    ShakeIntensity = intensity;
    // Replaces whatever decay the level data gave.
    ShakeDecay = 0.02f;
    RotationMode = rotation;
    transformMode = position;
    Shaking = true;
    if (suspendFollow && !still_) {
        if (SmoothFollow* f = mainFollow()) f->setEnabled(false);
    }
}

void ShakeCamera::DoShakeRot() { begin(0.1f, true, false, false); }
void ShakeCamera::DoShakeTrans() { begin(0.5f, false, true, true); }
void ShakeCamera::DoShakeRotAndTran() { begin(0.3f, true, true, true); }

void ShakeCamera::update() {
    if (ShakeIntensity > 0.0f) {
        engine::Random& r = engine::Random::get();
        // With the shake off in the player's settings the draws are still made, so the game's random
        // stream, which play shares, runs the same course; only the camera keeps still.
        const glm::vec3 offset = transformMode ? r.insideUnitSphere() * ShakeIntensity : glm::vec3(0.0f);
        if (transformMode && !still_) transform().setPosition(OriginalPos + offset);
        if (RotationMode) {
            // Four separate statements fix the order of the draws; as constructor arguments their
            // order would be unspecified, and the random stream could be dealt out differently.
            const float x = r.range(-ShakeIntensity, ShakeIntensity);
            const float y = r.range(-ShakeIntensity, ShakeIntensity);
            const float z = r.range(-ShakeIntensity, ShakeIntensity);
            const float w = r.range(-ShakeIntensity, ShakeIntensity);
            // The constructor takes w first. At intensity 0.3 each component shifts by at most
            // 0.06, which leaves the quaternion off unit length, hence the normalize below.
            const glm::quat q(OriginalRot.w + w * 0.2f, OriginalRot.x + x * 0.2f, OriginalRot.y + y * 0.2f,
                              OriginalRot.z + z * 0.2f);
            if (!still_) transform().setRotation(glm::normalize(q));
        }
        ShakeIntensity -= ShakeDecay;
    } else if (Shaking) {
        Shaking = false;
        // The modes are not checked: a DoShakeRot begun during a position shake clears
        // transformMode, yet the follow suspended by the earlier shake still has to be switched on
        // again.
        if (SmoothFollow* f = mainFollow(); f && !still_) f->setEnabled(true);
    }
}
