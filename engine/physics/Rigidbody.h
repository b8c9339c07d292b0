#pragma once
// A body the physics step moves: gravity, forces and contacts push it, and the step writes its pose back
// to the object's transform. Its shape is made of the enabled solid colliders on the same object (each at
// its centre); colliders on children follow the transform but do not add to the body. Set `isKinematic`
// for a body that code moves through its transform: it pushes other bodies, reports contacts, and is
// pushed by nothing.
//
// The physics world owns the Bullet body; this component borrows it through `handle_` while it is
// enabled on an active object. Velocity and forces given while it is off wait for its next step.
#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace engine {

/// How `Rigidbody::addForce` applies its vector.
enum class ForceMode : int {
    Force,           ///< Over the next physics step: delta v = F / mass x dt [newtons].
    Impulse,         ///< At once: delta v = F / mass [newton seconds].
    Acceleration,    ///< Over the next physics step, whatever the mass: delta v = F x dt [units / s^2].
    VelocityChange,  ///< At once, whatever the mass: delta v = F [units / s].
};

class Rigidbody : public Component {
    HORDE_TYPE(Rigidbody)
public:
    float mass = 1.0f;           ///< [kilograms, > 0; smaller values are taken as 0.0001]
    bool useGravity = true;      ///< The world's gravity pulls it.
    bool isKinematic = false;    ///< Code moves it through its transform; forces and contacts do not.
    float drag = 0.0f;           ///< Share of linear velocity lost each second [0..1].
    float angularDrag = 0.05f;   ///< Share of angular velocity lost each second [0..1].

    ~Rigidbody() override;

    /// Linear velocity [world units / second]. Zero for a kinematic body.
    glm::vec3 velocity() const { return velocity_; }
    void setVelocity(glm::vec3 v);
    /// Angular velocity about the world axes [radians / second].
    glm::vec3 angularVelocity() const { return angularVelocity_; }
    void setAngularVelocity(glm::vec3 w);

    /// Pushes the body's centre; wakes it when it sleeps. Ignored on a kinematic body.
    void addForce(glm::vec3 force, ForceMode mode = ForceMode::Force);

    /// The body sleeps (at rest long enough that the step no longer moves it).
    bool isSleeping() const;
    void wakeUp();

    /// The mass the body is simulated with (`mass` clamped).
    float effectiveMass() const;

    static void describe(Schema<Rigidbody>& s);

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class PhysicsWorld;
    glm::vec3 velocity_{0.0f};
    glm::vec3 angularVelocity_{0.0f};
    glm::vec3 pendingForce_{0.0f};    ///< Force-mode pushes waiting for the next step [newtons].
    void* handle_ = nullptr;          ///< The world's body; owned by the world.
};

}  // namespace engine
