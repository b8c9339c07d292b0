#include "autopilot/FireControl.h"

#include <algorithm>
#include <limits>
#include <string>

#include <glm/geometric.hpp>

#include "autopilot/Controls.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "level/zombie/enemyAi.h"

namespace autopilot {

namespace {

constexpr int kAimFrames = 8;              // fire anyway after this many frames of turning
constexpr float kGunOffset = 0.75f;        // how far ahead of the character the gun sits [world units]
constexpr int kTargetTries = 3;            // sight lines tried a shot, nearest zombie first
constexpr float kRayBeyond = 2.0f;         // a sight line reaches this far past its target [world units]
constexpr float kEdgeOfSight = 0.9781476f; // cos 12 degrees: a barrel this close to the line of fire may be hit
constexpr float kBarrelWide = 3.5f;        // a barrel this much beyond its blast from the character is no risk [world units]
constexpr float kBlastAhead = 2.0f;        // a barrel's blast is centred this far ahead of it [world units]
constexpr float kBlastCentreRoom = 2.5f;   // the character keeps this far outside the blast's centre reach [world units]
constexpr float kBarrelRoom = 1.0f;        // ...and this far beyond the blast from the barrel itself [world units]
constexpr float kCaughtInside = 1.0f;      // a zombie this far inside the blast's edge is caught [world units]
constexpr int kCaughtLeast = 2;            // a barrel is worth its shot from this many caught zombies
constexpr float kBarrelFarthest = 24.0f;   // barrels farther than this are left alone [world units]
constexpr double kSwitchHold = 3.0;        // a ray weapon chosen is kept at least this long [s]
constexpr int kBurstRest = 6;              // frames between two bursts of rapid fire
constexpr int kBurstLeast = 3, kBurstMost = 30;     // frames of a burst
constexpr float kClosing = (6.0f + 3.5f) / 60.0f;   // the character and the fastest zombie closing [units/frame]

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

glm::vec3 unit(glm::vec3 v, glm::vec3 fallback) {
    const float l = glm::length(v);
    return l > 1e-4f ? v / l : fallback;
}

}  // namespace

float FireControl::tolerance(Weapon kind) {
    return kind == Weapon::Granade ? kThrowCos : kind == Weapon::Rocket ? kAimCos : kPlaceCos;
}

int FireControl::burstFrames(float distance) {
    return std::clamp(static_cast<int>((distance - kBurstClearance) / kClosing), kBurstLeast, kBurstMost);
}

bool FireControl::pickTarget(const ArenaView& view, float gunHeight, float reach, const Threat*& target,
                             glm::vec3& direction) {
    const glm::vec3 p = view.position;
    float taken = -1.0f;
    for (int tries = 0; tries < kTargetTries; ++tries) {
        const Threat* next = nullptr;
        float nextDistance = std::numeric_limits<float>::max();
        for (const Threat& z : view.threats) {
            const float d = glm::length(z.at - p);
            if (d > taken && d < nextDistance) {
                nextDistance = d;
                next = &z;
            }
        }
        if (!next || nextDistance > reach) return false;
        taken = nextDistance;
        if (nextDistance < 1e-3f) continue;
        const glm::vec3 dir = (next->at - p) / nextDistance;
        const glm::vec3 muzzle{p.x + dir.x * kGunOffset, gunHeight, p.z + dir.z * kGunOffset};
        engine::RaycastHit hit;
        if (!engine::Physics::raycast(muzzle, dir, reach + kRayBeyond, hit) || !hit.collider) continue;
        if (hit.collider->gameObject().name().find("Zombie") == std::string::npos) continue;
        target = next;
        direction = dir;
        return true;
    }
    return false;
}

bool FireControl::pickBarrel(const ArenaView& view, float gunHeight, glm::vec3& direction, engine::GameObject*& barrel) {
    const glm::vec3 p = view.position;
    for (const BarrelSeen& b : view.barrels) {
        if (!b.solid) continue;   // not solid yet: a shot would pass it by
        const float blast = b.range;
        const glm::vec3 centre = b.at + b.forward * kBlastAhead;
        if (glm::length(centre - p) < blast + kBlastCentreRoom || glm::length(b.at - p) < blast + kBarrelRoom) continue;
        int caught = 0;
        for (const Threat& z : view.threats) {
            if (glm::length(z.at - centre) < blast - kCaughtInside) ++caught;
        }
        if (caught < kCaughtLeast) continue;
        const float d = glm::length(b.at - p);
        if (d > kBarrelFarthest) continue;
        const glm::vec3 dir = (b.at - p) / d;
        const glm::vec3 muzzle{p.x + dir.x * kGunOffset, gunHeight, p.z + dir.z * kGunOffset};
        engine::RaycastHit hit;
        if (!engine::Physics::raycast(muzzle, dir, d + kRayBeyond, hit) || !hit.collider) continue;
        if (&hit.collider->gameObject() != b.object) continue;
        direction = dir;
        barrel = b.object;
        return true;
    }
    return false;
}

bool FireControl::safeToFire(const ArenaView& view, glm::vec3 direction) {
    for (const BarrelSeen& b : view.barrels) {
        const glm::vec3 to = b.at - view.position;
        const float d = glm::length(to);
        if (d > b.range + kBarrelWide) continue;
        if (d < 1e-3f || glm::dot(to / d, direction) > kEdgeOfSight) return false;
    }
    return true;
}

Weapon FireControl::primaryKind(const GunState& gun, const Threat* target, double now, double lastSwitch) {
    const Weapon current = gun.current;
    if (firesRays(current) && current != Weapon::Pistol && gun.usable[current] && now - lastSwitch < kSwitchHold) {
        return current;
    }
    // Scatter shot for the beasts, whose hit points the pellets take five at a time; rapid fire for the rest.
    const bool beast = target && target->ai && target->ai->DamageToDeal == target->ai->DefaultSPDamage;
    if (beast && gun.usable[Weapon::ShotGun]) return Weapon::ShotGun;
    if (gun.usable[Weapon::Uzi]) return Weapon::Uzi;
    if (gun.usable[Weapon::ShotGun]) return Weapon::ShotGun;
    return Weapon::Pistol;
}

void FireControl::start(Weapon kind, engine::GameObject* target, glm::vec3 aim, float tolerance, int hold) {
    shot_ = Shot{};
    shot_.stage = Shot::Turning;
    shot_.kind = kind;
    shot_.target = target;
    shot_.aim = aim;
    shot_.tolerance = tolerance;
    shot_.holdFrames = hold;
}

bool FireControl::step(const ArenaView& view, const GunState& gun, glm::vec3 facing, Controls& controls, glm::vec3& steer) {
    if (shot_.stage == Shot::Idle) return false;
    ++shot_.frames;
    const glm::vec3 p = view.position;
    // Follow the target as it moves; once it is gone, keep the last aim.
    if (shot_.target && shot_.target->activeInHierarchy()) {
        const auto* ai = shot_.target->getComponent<enemyAi>();
        if (!ai || ai->Health > 0.0f) shot_.aim = unit(flat(shot_.target->transform().position()) - p, shot_.aim);
    }
    steer = shot_.aim;
    switch (shot_.stage) {
        case Shot::Turning:
            // The axes of this frame turn the character in its physics step; judge the facing a frame later.
            if ((shot_.frames >= 2 && glm::dot(facing, shot_.aim) >= shot_.tolerance) || shot_.frames >= kAimFrames) {
                controls.setKey(engine::Key::Space, true);
                shot_.stage = shot_.holdFrames > 0 ? Shot::Holding : Shot::Pressed;
                shot_.frames = 0;
            }
            return true;
        case Shot::Pressed:
            // The release fires in this frame's update, after its physics step: the axes keep the aim.
            controls.setKey(engine::Key::Space, false);
            shot_.stage = Shot::Idle;
            return true;
        case Shot::Holding: {
            const bool gone = !shot_.target || !shot_.target->activeInHierarchy() ||
                              (shot_.target->getComponent<enemyAi>() &&
                               shot_.target->getComponent<enemyAi>()->Health <= 0.0f);
            // Facing the target walks the character towards it: a burst ends before the crowd is at hand.
            bool pressed = false;
            for (const Threat& z : view.threats) pressed = pressed || glm::length(z.at - p) < kBurstClearance;
            if (shot_.frames >= shot_.holdFrames || gone || pressed || gun.rounds[Weapon::Uzi] == 0 ||
                gun.current != shot_.kind) {
                controls.setKey(engine::Key::Space, false);
                shot_.stage = Shot::Idle;
                burstRest_ = kBurstRest;
            }
            return true;
        }
        case Shot::Idle: break;
    }
    return false;
}

}  // namespace autopilot
