#pragma once
// The physics world of one engine, over a Bullet dynamics world: `Engine::current().system<PhysicsWorld>()`.
//
// Every enabled collider on an active object has a collision object here that follows its transform;
// each Rigidbody also has a Bullet body, whose shape is made of the solid colliders on its object and
// which only solids meet (queries and contact reports go through the colliders' own objects).
//
// A physics step (`fixedStep`, after every fixedUpdate):
//   1. poses and shapes come over from the transforms that changed since the world last looked;
//   2. pending forces go to the bodies and Bullet steps once by dt;
//   3. the poses of the bodies that moved go back to their transforms;
//   4. entries: the collider pairs touching now (a contact at distance <= 0.001) that were not touching
//      at the previous step. A trigger pair (either side a trigger) calls onTriggerEnter, a solid pair
//      onCollisionEnter, on every component of both objects that are still active, side A first.
//      Only pairs where at least one side moves (a Rigidbody, a CharacterMover or a NavMeshAgent on the
//      object or a parent) ever touch; colliders of one moving object never meet each other, and the
//      solids of two navigation agents never meet (the crowd keeps agents apart; their pairs would
//      grow with the square of a packed crowd).
//
// Queries (`raycast`, `overlapSphere`, `moveCharacter`) first bring changed transforms over, so an object
// moved by code is where the next query looks. Rays and overlaps pick candidates from Bullet's bounds
// trees and test the primitives exactly; the mover sweeps with Bullet.
//
// Steps and queries do not allocate once the world has seen its largest scene. What does: the first
// enable of a collider or Rigidbody made after its scene loaded (those of a loading scene, inactive ones
// included, are made at the load), a shape that changes size, and a
// Rigidbody made of two or more solid colliders (Bullet's compound pairs allocate each step they touch
// something).
//
// The world owns every Bullet object and shape; it borrows the components, which tell it when they
// come and go (Collider, Rigidbody, CharacterMover call the private hooks below).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Engine.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Scene;

class PhysicsWorld : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void fixedStep(float dt) override;
    /// Takes over every pose that moved during the frame. A query syncs what moved before it looks, and
    /// Bullet's broadphase keeps the history of those updates; synced here at every frame's end, a query
    /// made between frames (a bot looking around) finds nothing to sync and changes nothing, so the run
    /// is the same whether or not anyone looked.
    void lateFrame() override;
    /// A scene starts with nothing left from the scenes before it: the Bullet world is made afresh, so the
    /// level plays as in a new engine (the broadphase, the free slots and the contact lists keep no trace
    /// of an earlier level). The gravity stays.
    void sceneStarting(Scene& scene) override;
    /// Makes the Bullet side of the scene's colliders and bodies, inactive ones included.
    void sceneLoaded(Scene& scene) override;

    /// [world units / second^2]; (0, -9.81, 0) at first.
    glm::vec3 gravity() const;
    void setGravity(glm::vec3 g);

    /// See Physics::raycast.
    bool raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, RaycastHit& hit);
    /// See Physics::overlapSphere; clears `out` first and returns the count.
    std::size_t overlapSphere(glm::vec3 center, float radius, std::vector<Collider*>& out);
    /// See CharacterMover::move.
    CollisionFlags moveCharacter(CharacterMover& mover, glm::vec3 displacement);

    /// Re-reads which colliders of the object and its children move (a NavMeshAgent added to an object
    /// whose colliders are already in the world).
    void refreshObject(GameObject& object);

    /// Colliders in the world and enabled.
    std::size_t enabledColliderCount() const;
    /// Rigidbodies in the world.
    std::size_t bodyCount() const;

    /// Blocks the physics library has asked for since the process started (recycled ones or new ones from
    /// the program's operator new); tests read it to check that steady-state steps ask for none.
    static std::uint64_t libraryAllocations();

private:
    friend class Collider;
    friend class Rigidbody;

    void enableCollider(Collider& c);
    void disableCollider(Collider& c);
    void releaseCollider(Collider& c);
    void refreshCollider(Collider& c);

    void enableBody(Rigidbody& rb);
    void disableBody(Rigidbody& rb);
    void releaseBody(Rigidbody& rb);
    void pushBodyVelocity(Rigidbody& rb);
    void applyImpulse(Rigidbody& rb, glm::vec3 deltaV);
    bool bodySleeping(const Rigidbody& rb) const;
    void wakeBody(Rigidbody& rb);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
