#include "level/weapons/Rocket.h"

#include "engine/core/Time.h"
#include "level/explosives/Explosion.h"
#include "level/spawner/Pool.h"

namespace {
constexpr float kFuse = 5.0f;        // [s of game time]
constexpr float kStartSpeed = 2.0f;  // [world units / s]
constexpr float kSpeedStep = 2.0f;   // [world units / s, per frame]
}  // namespace

void Rocket::describe(engine::Schema<Rocket>& s) {
    s.inherit<engine::Behaviour>();
    s.field("Explosion", &Rocket::Explosion).field("Range", &Rocket::Range).field("curspeed", &Rocket::curspeed);
    s.op("DeactivateMe", &Rocket::DeactivateMe);
}

void Rocket::onStart() { level::Pool::join(gameObject(), "RocketPool"); }

void Rocket::onEnable() {
    gameObject().setName("Rocket");
    // The fuse of a flight that ended by collision must not end this one.
    cancelInvoke(&Rocket::DeactivateMe);
    invoke(&Rocket::DeactivateMe, kFuse);
}

void Rocket::update() {
    const float dt = engine::Time::get().deltaTime();
    // A frame in which no game time passes (paused) is no flight frame: the speed would otherwise grow
    // by 2 for every paused frame and the rocket leave at hundreds of units a second.
    if (dt <= 0.0f) return;
    transform().translate(transform().forward() * (dt * curspeed));
    curspeed += kSpeedStep;
}

void Rocket::onCollisionEnter(engine::Collider&) { gameObject().setActive(false); }

void Rocket::DeactivateMe() {
    curspeed = kStartSpeed;
    gameObject().setActive(false);
}

void Rocket::onDisable() {
    cancelInvoke(&Rocket::DeactivateMe);
    // Every flight starts at the same speed, however the last one ended.
    curspeed = kStartSpeed;
    gameObject().setName("InactiveRocket");
    ::Explosion::setOff(gameObject(), Explosion, Range, false);
}
