#include "level/explosives/Barrel.h"

#include "engine/core/Log.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/ParticleSystem.h"
#include "level/explosives/Explosion.h"
#include "level/spawner/Pool.h"

namespace {

constexpr float kSolidAfter = 1.0f;  // [s of game time]

template <class C>
C* part(const engine::GameObject& o, const char* what) {
    C* c = o.getComponent<C>();
    if (!c) engine::Log::get().error("malformed level: barrel " + o.path() + " has no " + what);
    return c;
}

}  // namespace

void Barrel::describe(engine::Schema<Barrel>& s) {
    s.inherit<engine::Behaviour>();
    s.field("Explosion", &Barrel::Explosion)
        .field("Range", &Barrel::Range)
        .field("buildParticle", &Barrel::buildParticle);
    s.op("enablecollider", &Barrel::enablecollider).op("IsInactive", &Barrel::IsInactive);
}

void Barrel::onStart() { level::Pool::join(gameObject(), "BarrelPool"); }

engine::ParticleSystem* Barrel::effect() const {
    if (!buildParticle) {
        engine::Log::get().error("malformed level: barrel " + gameObject().path() + ": buildParticle is not set");
        return nullptr;
    }
    auto* ps = buildParticle->getComponent<engine::ParticleSystem>();
    if (!ps) {
        engine::Log::get().error("malformed level: barrel " + gameObject().path() + ": buildParticle " +
                                 buildParticle->path() + " has no ParticleSystem");
    }
    return ps;
}

void Barrel::onEnable() {
    // A turn to solid left over from an earlier placement would make this one solid too early.
    cancelInvoke(&Barrel::enablecollider);
    if (auto* ps = effect()) ps->play();
    invoke(&Barrel::enablecollider, kSolidAfter);
    gameObject().setName("Barrel");
}

void Barrel::enablecollider() {
    if (auto* o = part<engine::NavMeshObstacle>(gameObject(), "NavMeshObstacle")) o->setEnabled(true);
    if (auto* c = part<engine::BoxCollider>(gameObject(), "BoxCollider")) c->setEnabled(true);
}

void Barrel::IsInactive(int) {
    if (auto* o = part<engine::NavMeshObstacle>(gameObject(), "NavMeshObstacle")) o->setEnabled(false);
    if (auto* c = part<engine::BoxCollider>(gameObject(), "BoxCollider")) c->setEnabled(false);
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
