#include "level/explosives/Barrier.h"

#include "engine/core/MalformedLevel.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/ParticleSystem.h"
#include "level/spawner/Pool.h"

namespace {

constexpr float kSolidAfter = 1.0f;     // [s of game time]
constexpr float kResetAfter = 1.0f;     // [s of game time]
constexpr float kFullHealth = 10.0f;    // [hit points]

}  // namespace

void Barrier::describe(engine::Schema<Barrier>& s) {
    s.inherit<engine::Behaviour>().needs<engine::NavMeshObstacle>().needs<engine::BoxCollider>();
    s.field("buildParticle", &Barrier::buildParticle).required().field("Health", &Barrier::Health);
    s.op("enablecollider", &Barrier::enablecollider)
        .op("IsInactive", &Barrier::IsInactive)
        .op("reset", &Barrier::reset);
}

void Barrier::onStart() { level::Pool::join(gameObject(), "BarrierPool"); }

engine::ParticleSystem* Barrier::effect() const {
    return engine::referencedComponent<engine::ParticleSystem>(*this, buildParticle, "buildParticle");
}

void Barrier::onEnable() {
    // Calls left over from an earlier placement (its turn to solid, its return) belong to that life.
    cancelInvoke();
    if (auto* ps = effect()) ps->play();
    invoke(&Barrier::enablecollider, kSolidAfter);
    gameObject().setName("Barrier");
}

void Barrier::enablecollider() {
    if (auto* o = getComponent<engine::NavMeshObstacle>()) o->setEnabled(true);
    if (auto* c = getComponent<engine::BoxCollider>()) c->setEnabled(true);
}

void Barrier::IsInactive(int damage) {
    Health -= static_cast<float>(damage);
    if (Health < 0.0f) {
        if (auto* ps = effect()) ps->play();
        if (auto* c = getComponent<engine::BoxCollider>()) c->setEnabled(false);
        // Collapsed within its first second: it must not turn solid again.
        cancelInvoke(&Barrier::enablecollider);
        // Zombies go on striking it while it collapses, each strike scheduling a return; the placement
        // after the first return cancels the others.
        invoke(&Barrier::reset, kResetAfter);
    } else {
        if (auto* ps = effect()) ps->stop();
    }
}

void Barrier::reset() {
    if (auto* ps = effect()) ps->stop();
    if (auto* o = getComponent<engine::NavMeshObstacle>()) o->setEnabled(false);
    if (auto* c = getComponent<engine::BoxCollider>()) c->setEnabled(false);
    gameObject().setActive(false);
    if (transform().childCount() > 0) {
        transform().child(0)->setLocalScale(glm::vec3(0.0f));
    } else {
        engine::malformedLevel(*this, "no model child to hide");
    }
    gameObject().setName("InactiveBarrier");
    Health = kFullHealth;
}
