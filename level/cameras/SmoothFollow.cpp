/*
 * Trails a target by easing heading and height towards it, then placing the camera behind it
 * within bounds. No smoothing state is stored: each frame starts from the camera's current
 * transform, so anything else that moves or turns the camera feeds into the next step.
 */
#include "level/cameras/SmoothFollow.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"

void SmoothFollow::describe(engine::Schema<SmoothFollow>& s) {
    s.inherit<engine::Behaviour>();
    s.field("target", &SmoothFollow::target)
        .field("distance", &SmoothFollow::distance)
        .field("height", &SmoothFollow::height)
        .field("heightDamping", &SmoothFollow::heightDamping)
        .field("rotationDamping", &SmoothFollow::rotationDamping)
        .field("minPositionX", &SmoothFollow::minPositionX)
        .field("maxPositionX", &SmoothFollow::maxPositionX)
        .field("minPositionZ", &SmoothFollow::minPositionZ)
        .field("maxPositionZ", &SmoothFollow::maxPositionZ);
}

float SmoothFollow::lerpAngle(float from, float to, float t) {
    // The remainder is brought into the range above -180 up to 180. From 350 to 10 it goes from
    // -340 to 20, so half way gives 360; the result is not wrapped back below 360.
    float delta = std::fmod(to - from, 360.0f);
    if (delta < 0.0f) delta += 360.0f;
    if (delta > 180.0f) delta -= 360.0f;
    return from + delta * std::clamp(t, 0.0f, 1.0f);
}

void SmoothFollow::onStart() { height = 25.0f; }

void SmoothFollow::lateUpdate() {
    engine::GameObject* followed = target;
    if (!followed) {
        reportDestroyed(target, "target");
        return;
    }
    engine::Transform& cam = transform();
    const engine::Transform& t = followed->transform();
    const float dt = engine::Time::get().deltaTime();

    const float wantedHeading = t.eulerAngles().y;
    const float wantedHeight = t.position().y + height;
    // At rate 3 and a frame of 0.02 s the camera turns 6 percent of the remaining angle.
    const float heading = lerpAngle(cam.eulerAngles().y, wantedHeading, rotationDamping * dt);
    const float y = cam.position().y;
    const float newHeight = y + (wantedHeight - y) * std::clamp(heightDamping * dt, 0.0f, 1.0f);

    // This vector points along the heading, so subtracting it puts the camera behind: at heading 0
    // and distance 10, z is 10 less than the target's.
    const glm::vec3 back = engine::Transform::fromEuler({0.0f, heading, 0.0f}) * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 p = t.position() - back * distance;
    // std::clamp is undefined when the lower bound exceeds the upper, so the upper is raised to at
    // least the lower. Reversed bounds then pin the camera to the minimum.
    cam.setPosition({std::clamp(p.x, minPositionX, std::max(minPositionX, maxPositionX)), newHeight,
                     std::clamp(p.z, minPositionZ, std::max(minPositionZ, maxPositionZ))});
    // At or beyond a bound the camera keeps the rotation it had.
    if (minPositionX < p.x && p.x < maxPositionX && minPositionZ < p.z && p.z < maxPositionZ) cam.lookAt(t.position());
}
