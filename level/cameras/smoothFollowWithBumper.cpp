/*
 * Eases a camera towards a point behind its target, or towards a point at an obstacle when a
 * backward ray finds one. Each physics step picks the wanted position, moves part of the way
 * there, then turns from the new position towards the look-at point. Both easings take a share of
 * the remaining gap, limited to 1 so that a long step cannot overshoot.
 */
#include "level/cameras/smoothFollowWithBumper.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"

void smoothFollowWithBumper::describe(engine::Schema<smoothFollowWithBumper>& s) {
    s.inherit<engine::Behaviour>();
    s.field("target", &smoothFollowWithBumper::target)
        .field("distance", &smoothFollowWithBumper::distance)
        .field("height", &smoothFollowWithBumper::height)
        .field("damping", &smoothFollowWithBumper::damping)
        .field("smoothRotation", &smoothFollowWithBumper::smoothRotation)
        .field("rotationDamping", &smoothFollowWithBumper::rotationDamping)
        .field("targetLookAtOffset", &smoothFollowWithBumper::targetLookAtOffset)
        .field("bumperDistanceCheck", &smoothFollowWithBumper::bumperDistanceCheck)
        .field("bumperCameraHeight", &smoothFollowWithBumper::bumperCameraHeight)
        .field("bumperRayOffset", &smoothFollowWithBumper::bumperRayOffset);
}

void smoothFollowWithBumper::onLoad() {
    if (target) transform().setParent(&target->transform(), true);
}

void smoothFollowWithBumper::fixedUpdate() {
    engine::GameObject* followed = target;
    if (!followed) {
        reportDestroyed(target, "target");
        return;
    }
    const engine::Transform& t = followed->transform();
    engine::Transform& cam = transform();
    // Damping 5 with a step of 0.02 s closes a tenth of the gap.
    const float k = std::clamp(damping * engine::Time::get().deltaTime(), 0.0f, 1.0f);

    glm::vec3 wanted = t.transformPoint({0.0f, height, -distance});
    const glm::vec3 back = -t.forward();
    const glm::vec3 origin = t.transformPoint(bumperRayOffset);
    engine::RaycastHit hit;
    // The hit is read only after the cast reports one. A ray that meets the target's own object is
    // treated as unobstructed.
    if (engine::Physics::raycast(origin, back, bumperDistanceCheck, hit) && &hit.collider->gameObject() != followed) {
        wanted.x = hit.point.x;
        wanted.z = hit.point.z;
        const float from = hit.point.y + bumperCameraHeight;
        // The height starts from the bumper height and rises by the same share towards the normal
        // height. With the hit at 0, bumper height 1, normal height 2 and a share of 0.1, it
        // becomes 1.1.
        wanted.y = from + (wanted.y - from) * k;
    }
    const glm::vec3 pos = cam.position() + (wanted - cam.position()) * k;
    cam.setPosition(pos);

    const glm::vec3 look = t.transformPoint(targetLookAtOffset) - pos;
    // With the camera practically on the look-at point there is no direction to normalise, so the
    // rotation stays as it was.
    if (glm::dot(look, look) < 1e-12f) return;
    const glm::quat wantedRot = glm::quatLookAtLH(glm::normalize(look), t.up());
    if (smoothRotation) {
        const float r = std::clamp(rotationDamping * engine::Time::get().deltaTime(), 0.0f, 1.0f);
        cam.setRotation(glm::slerp(cam.rotation(), wantedRot, r));
    } else {
        cam.setRotation(wantedRot);
    }
}
