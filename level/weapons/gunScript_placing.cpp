// The thrown, launched and placed weapons: each takes an idle member of its kind's pool (or copies the
// kind's template), puts it ahead of the gun, hands it its blast radius and lets it run.
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/MalformedLevel.h"
#include "level/spawner/Pool.h"
#include "level/weapons/gunScript.h"

using engine::GameObject;

namespace {

constexpr float kGrenadeInterval = 1.0f;   // grenades keep their own interval, whatever the weapon's
constexpr float kAhead = 2.0f;             // placed and thrown objects start this far along the forward
constexpr float kThrowHeight = 2.0f;       // grenades leave at this height, whatever the ground's
constexpr float kRocketLift = 2.0f;        // rockets leave this far above the character

/// Gives a pooled explosive its blast radius. By reflected name: the explosives are behaviours of their
/// own, and each keeps its radius in a float field `Range`.
void setRange(const gunScript& gun, GameObject& member, std::string_view kind, float value) {
    engine::Component* c = member.getComponent(kind);
    const engine::FieldInfo* f = c ? c->typeInfo().findField("Range") : nullptr;
    if (!f || f->kind != engine::FieldKind::Float) {
        engine::malformedLevel(gun, member.path() + " has no " + std::string(kind) + " with a float field Range");
        return;
    }
    *static_cast<float*>(f->in(*c)) = value;
}

}  // namespace

bool gunScript::takeFromPool(std::string_view poolTag, std::string_view idleName, std::string_view kind,
                             const float* blast, glm::vec3 position, glm::quat rotation, GameObject* templ) {
    GameObject* pool = level::Pool::find(poolTag);
    if (!pool) return false;
    GameObject* taken = level::Pool::take(*pool, idleName, position, rotation, level::TakeOptions{},
                                          [&](GameObject& m) {
                                              if (blast) setRange(*this, m, kind, *blast);
                                          });
    if (taken) return true;
    // A copy keeps the template's own radius; it joins the pool on its start.
    if (!templ) {
        engine::malformedLevel(*this, "no " + std::string(kind) + " template for an exhausted pool " + std::string(poolTag));
        return true;
    }
    level::Pool::copy(*templ, position, rotation);
    return true;
}

glm::vec3 gunScript::placePoint() const {
    const glm::vec3 g = transform().position();
    const glm::vec3 f = transform().forward();
    return {g.x + kAhead * f.x, 0.0f, g.z + kAhead * f.z};
}

void gunScript::GrenadeThrow() {
    if (timer < kGrenadeInterval) return;
    if (Ammo_Granade == 0) return;
    Ammo_Granade -= 1;
    AmmoCountUpdate();
    timer = 0.0f;
    if (!GranadeSpawn) {
        engine::malformedLevel(*this, "GranadeSpawn is not set");
        return;
    }
    const engine::Transform& spawn = GranadeSpawn->transform();
    const glm::vec3 s = spawn.position();
    const glm::vec3 f = spawn.forward();
    if (!takeFromPool("GranadePool", "InactiveGranade", "Granade", &Granade_Range,
                      {s.x + kAhead * f.x, kThrowHeight, s.z + kAhead * f.z}, spawn.rotation(), GranadeObject))
        return;
    engine::Transform* parent = transform().parent();
    auto* animator = parent ? parent->gameObject().getComponent<engine::Animator>() : nullptr;
    if (animator) {
        animator->setTrigger("Granade");
    } else {
        engine::malformedLevel(*this, "the parent has no Animator");
    }
}

void gunScript::FireRocket() {
    if (timer < timeBetweenBullets) return;
    timer = 0.0f;
    Ammo_Rocket -= 1;
    showShot();
    const engine::Transform& gun = transform();
    const glm::vec3 g = gun.position();
    const glm::vec3 f = gun.forward();
    const float characterY = gun.parent() ? gun.parent()->position().y : 0.0f;
    takeFromPool("RocketPool", "InactiveRocket", "Rocket", &Rocket_Range,
                 {g.x + kAhead * f.x, characterY + kRocketLift, g.z + kAhead * f.z}, gun.rotation(), Rocket);
}

void gunScript::PlaceMine() {
    takeFromPool("MinePool", "InactiveMine", "Mine", &Mine_Range, placePoint(), transform().rotation(), Mine);
}

void gunScript::PlaceBarrel() {
    takeFromPool("BarrelPool", "InactiveBarrel", "Barrel", &Barrel_Range, placePoint(), transform().rotation(), Barrel);
}

void gunScript::PlaceBarrier() {
    takeFromPool("BarrierPool", "InactiveBarrier", "Barrier", nullptr, placePoint(), transform().rotation(), Barrier);
}
