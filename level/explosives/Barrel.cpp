#include "level/explosives/Barrel.h"

#include "engine/core/MalformedLevel.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/ParticleSystem.h"
#include "level/explosives/Explosion.h"
#include "level/spawner/Pool.h"

namespace {

constexpr float kSolidAfter = 1.0f;  // [s of game time]

}  // namespace

void Barrel::describe(engine::Schema<Barrel>& s) {
    s.inherit<engine::Behaviour>().needs<engine::NavMeshObstacle>().needs<engine::BoxCollider>();
    s.field("Explosion", &Barrel::Explosion)
        .field("Range", &Barrel::Range)
        .field("buildParticle", &Barrel::buildParticle).required();
    s.op("enablecollider", &Barrel::enablecollider).op("IsInactive", &Barrel::IsInactive);
}

void Barrel::onStart() { level::Pool::join(gameObject(), "BarrelPool"); }

engine::ParticleSystem* Barrel::effect() const {
    return engine::referencedComponent<engine::ParticleSystem>(*this, buildParticle, "buildParticle");
}

void Barrel::onEnable() {
    // A turn to solid left over from an earlier placement would make this one solid too early.
    cancelInvoke(&Barrel::enablecollider);
    if (auto* ps = effect()) ps->play();
    invoke(&Barrel::enablecollider, kSolidAfter);
    gameObject().setName("Barrel");
}

void Barrel::enablecollider() {
    if (auto* o = getComponent<engine::NavMeshObstacle>()) o->setEnabled(true);
    if (auto* c = getComponent<engine::BoxCollider>()) c->setEnabled(true);
}

void Barrel::IsInactive(int) {
    if (auto* o = getComponent<engine::NavMeshObstacle>()) o->setEnabled(false);
    if (auto* c = getComponent<engine::BoxCollider>()) c->setEnabled(false);
    gameObject().setActive(false);
}

void Barrel::onDisable() {
    // Gone out within its first second: it must stay soft until its next placement's second has passed.
    cancelInvoke(&Barrel::enablecollider);
    if (buildParticle) {
        if (auto* ps = buildParticle->getComponent<engine::ParticleSystem>()) ps->stop();
    }
    gameObject().setName("InactiveBarrel");
    ::Explosion::setOff(gameObject(), Explosion, Range, true);
}
