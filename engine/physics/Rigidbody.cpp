/*
 * Passes a body's life cycle, velocity and forces on to the physics world, which keeps the
 * simulated body behind `handle_`. Setters store their value first and push it only while there is
 * a handle; lasting forces add up in `pendingForce_`, while impulses turn into velocity at once.
 * Teardown looks the world up and does nothing if it is gone.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
constexpr float kMinMass = 1e-4f;

PhysicsWorld* existingWorld() {
    Engine* e = Engine::currentOrNull();
    return e ? e->findSystem<PhysicsWorld>() : nullptr;
}
}  // namespace

Rigidbody::~Rigidbody() {
    // Normally onDestroy has let go already; this covers a body freed without one.
    if (handle_) {
        if (PhysicsWorld* w = existingWorld()) w->releaseBody(*this);
    }
}

void Rigidbody::describe(Schema<Rigidbody>& s) {
    s.inherit<Component>();
    s.field("mass", &Rigidbody::mass).field("useGravity", &Rigidbody::useGravity).field("isKinematic", &Rigidbody::isKinematic);
    s.field("drag", &Rigidbody::drag).field("angularDrag", &Rigidbody::angularDrag);
}

// Never zero, because `addForce` divides by it: 0, -5 and NaN all give 0.0001.
float Rigidbody::effectiveMass() const { return std::isfinite(mass) ? std::max(mass, kMinMass) : kMinMass; }

void Rigidbody::onEnable() { Engine::current().system<PhysicsWorld>().enableBody(*this); }

void Rigidbody::onDisable() {
    if (PhysicsWorld* w = existingWorld()) w->disableBody(*this);
}

void Rigidbody::onDestroy() {
    if (PhysicsWorld* w = existingWorld()) w->releaseBody(*this);
}

void Rigidbody::setVelocity(glm::vec3 v) {
    velocity_ = v;
    // Relies on `handle_` being set only while the world exists.
    if (handle_) existingWorld()->pushBodyVelocity(*this);
}

void Rigidbody::setAngularVelocity(glm::vec3 w) {
    angularVelocity_ = w;
    if (handle_) existingWorld()->pushBodyVelocity(*this);
}

void Rigidbody::addForce(glm::vec3 force, ForceMode mode) {
    if (isKinematic) return;
    switch (mode) {
        case ForceMode::Force: pendingForce_ += force; break;
        // Stored as a force, so the mass is multiplied in: 3 units / s^2 on 2 kg adds 6 newtons.
        case ForceMode::Acceleration: pendingForce_ += force * effectiveMass(); break;
        case ForceMode::Impulse: setVelocity(velocity_ + force / effectiveMass()); break;
        case ForceMode::VelocityChange: setVelocity(velocity_ + force); break;
    }
    wakeUp();
}

bool Rigidbody::isSleeping() const { return handle_ && existingWorld()->bodySleeping(*this); }

void Rigidbody::wakeUp() {
    if (handle_) existingWorld()->wakeBody(*this);
}

}  // namespace engine
