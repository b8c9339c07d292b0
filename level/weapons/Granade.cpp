#include "level/weapons/Granade.h"

#include "engine/physics/Rigidbody.h"
#include "level/explosives/Explosion.h"
#include "level/spawner/Pool.h"

namespace {
constexpr float kFuse = 5.0f;    // [s of game time]
constexpr float kPush = 125.0f;  // [newtons, over one physics step]
}  // namespace

void Granade::describe(engine::Schema<Granade>& s) {
    s.inherit<engine::Behaviour>().needs<engine::Rigidbody>();
    s.field("Explosion", &Granade::Explosion).field("Range", &Granade::Range);
    s.op("DeactivateMe", &Granade::DeactivateMe);
}

void Granade::onStart() { level::Pool::join(gameObject(), "GranadePool"); }

void Granade::onEnable() {
    gameObject().setName("Granade");
    // A fuse left over from an earlier throw must not set this one off early.
    cancelInvoke(&Granade::DeactivateMe);
    invoke(&Granade::DeactivateMe, kFuse);
    // The thrower placed and turned the grenade before activating it, so the push goes where it aims.
    if (auto* body = getComponent<engine::Rigidbody>()) body->addForce(transform().forward() * kPush, engine::ForceMode::Force);
}

void Granade::onDisable() {
    cancelInvoke(&Granade::DeactivateMe);
    gameObject().setName("InactiveGranade");
    ::Explosion::setOff(gameObject(), Explosion, Range, true);
}

void Granade::DeactivateMe() { gameObject().setActive(false); }
