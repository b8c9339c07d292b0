#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <string>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <LinearMath/btAlignedAllocator.h>

#include "engine/core/BlockRecycler.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

namespace {

std::atomic<std::uint64_t> g_libraryAllocations{0};
BlockRecycler g_blocks;

void* countedAlloc(std::size_t size) {
    g_libraryAllocations.fetch_add(1, std::memory_order_relaxed);
    return g_blocks.take(size);
}

void countedFree(void* p) { g_blocks.give(p); }

// Before the first Bullet object, so that every block is taken and given back through the same pair.
bool hookLibraryAllocator() {
    static const bool hooked = [] {
        btAlignedAllocSetCustom(countedAlloc, countedFree);
        return true;
    }();
    return hooked;
}

}  // namespace

PhysicsWorld::Impl::Impl() {
    world.setGravity(bt(gravity));
    // Statics sleep and are refreshed by hand when code moves them; only moving things need
    // their bounds recomputed each step.
    world.setForceUpdateAllAabbs(false);
    // A moving object's bounds in the tree reach half its size ahead along its motion, so a walking crowd
    // re-files each member every few steps rather than at each one (each re-filing searches the tree).
    broadphase.setVelocityPrediction(1.0f);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // Each island goes to the solver as it is found, rather than gathered with the next ones into a
    // batch: the batch's lists would grow in play with the islands, and islands never share a body.
    world.getSolverInfo().m_minimumSolverBatchSize = 1;
    colliders.reserve(256);
    bodies.reserve(32);
    touching.reserve(1024);
    touchingNow.reserve(1024);
    pending.reserve(256);
    rayStack.reserve(256);
    candidates.reserve(256);
}

PhysicsWorld::PhysicsWorld() : impl_((hookLibraryAllocator(), std::make_unique<Impl>())) {}

std::uint64_t PhysicsWorld::libraryAllocations() { return g_libraryAllocations.load(std::memory_order_relaxed); }

PhysicsWorld::~PhysicsWorld() {
    Impl& w = *impl_;
    for (auto& b : w.bodies) {
        if (!b) continue;
        if (b->inWorld) w.removeBodyFromWorld(*b);
        b->rb->handle_ = nullptr;
    }
    for (auto& e : w.colliders) {
        if (!e) continue;
        w.world.removeCollisionObject(&e->object);
        e->collider->handle_ = nullptr;
    }
}

glm::vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setGravity(glm::vec3 g) {
    Impl& w = *impl_;
    w.gravity = g;
    w.world.setGravity(bt(g));
    // Bullet only tells awake bodies; sleeping ones must fall the new way when they wake.
    for (auto& b : w.bodies) {
        if (b && b->gravity && !b->kinematic) b->body->setGravity(bt(g));
    }
}

std::size_t PhysicsWorld::enabledColliderCount() const { return impl_->enabledCount; }
std::size_t PhysicsWorld::bodyCount() const { return impl_->liveBodies; }

PhysicsWorld::Impl::ColliderEntry& PhysicsWorld::Impl::makeEntry(Collider& c) {
    std::uint32_t slot;
    if (!freeColliders.empty()) {
        slot = freeColliders.back();
        freeColliders.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(colliders.size());
        colliders.emplace_back();
    }
    auto made = std::make_unique<ColliderEntry>();
    ColliderEntry* e = made.get();
    e->collider = &c;
    e->slot = slot;
    e->serial = nextSerial++;
    e->object.setUserIndex(kTagCollider);
    e->object.setUserPointer(e);
    colliders[slot] = std::move(made);
    c.handle_ = e;
    syncCollider(*e, true);
    classify(*e);
    world.addCollisionObject(&e->object, 0, 0);
    return *e;
}

void PhysicsWorld::enableCollider(Collider& c) {
    Impl& w = *impl_;
    Impl::ColliderEntry* e = Impl::entryOf(c);
    if (!e) e = &w.makeEntry(c);
    if (e->enabled) return;
    e->enabled = true;
    ++w.enabledCount;
    w.syncCollider(*e, false);
    e->object.setWorldTransform(w.poseOf(c.transform(), c.center));
    w.classify(*e);
    w.world.updateSingleAabb(&e->object);
    if (Impl::Body* b = w.bodyFor(*e)) w.rebuildBody(*b);
}

void PhysicsWorld::disableCollider(Collider& c) {
    Impl& w = *impl_;
    Impl::ColliderEntry* e = Impl::entryOf(c);
    if (!e || !e->enabled) return;
    e->enabled = false;
    --w.enabledCount;
    w.applyFilter(*e);
    e->object.forceActivationState(ISLAND_SLEEPING);
    // Off and on again while still touching is a new entry.
    w.forgetPairsOf(e->slot);
    if (e->body) w.rebuildBody(*e->body);
}

void PhysicsWorld::releaseCollider(Collider& c) {
    Impl& w = *impl_;
    Impl::ColliderEntry* e = Impl::entryOf(c);
    if (!e) return;
    disableCollider(c);
    w.world.removeCollisionObject(&e->object);
    c.handle_ = nullptr;
    const std::uint32_t slot = e->slot;
    w.colliders[slot].reset();
    w.freeColliders.push_back(slot);
}

void PhysicsWorld::refreshCollider(Collider& c) {
    Impl::ColliderEntry* e = Impl::entryOf(c);
    if (!e || !e->enabled) return;
    impl_->syncCollider(*e, false);
}

void PhysicsWorld::refreshObject(GameObject& object) {
    impl_->reclassifySubtree(object);
}

void PhysicsWorld::sceneLoaded(Scene& scene) {
    // The Bullet side of every collider and body, the inactive ones included, is made now: a pool
    // member's first use in play then takes nothing from the heap.
    Impl& w = *impl_;
    const auto prepare = [&w](GameObject& o, const auto& self) -> void {
        for (const auto& comp : o.components()) {
            if (auto* c = dynamic_cast<Collider*>(comp.get()); c && !Impl::entryOf(*c)) w.makeEntry(*c);
            else if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && !Impl::bodyOf(*rb)) w.makeBody(*rb);
        }
        Transform& t = o.transform();
        for (std::size_t i = 0; i < t.childCount(); ++i) self(t.child(i)->gameObject(), self);
    };
    for (std::size_t i = 0; i < scene.rootCount(); ++i) prepare(*scene.root(i), prepare);
    w.reservePairs(kPairsPerCollider * w.colliders.size());
    w.reserveSimulation();
    // A body enters Bullet's world at each switch-on and leaves at each switch-off, its broadphase proxy
    // and tree leaves made and given back each time: blocks for every body in the world at once wait in
    // the recycler. Bullet asks its hook for the size plus a pointer and the alignment's slack.
    const std::size_t slack = sizeof(void*) + 16 - 1;
    g_blocks.reserve(sizeof(btDbvtProxy) + slack, w.bodies.size() + 1);
    g_blocks.reserve(sizeof(btDbvtNode) + slack, 2 * (w.bodies.size() + 1));
}

void PhysicsWorld::Impl::reserveSimulation() {
    // Every collider and body in the world at once; each body touching up to kPairsPerCollider others
    // at a full manifold's four points; each of those others a solver body of its own.
    const int objects = static_cast<int>(colliders.size() + bodies.size());
    const int touches = static_cast<int>(kPairsPerCollider * bodies.size());
    constexpr int kPointsPerManifold = 4;
    world.getCollisionObjectArray().reserve(objects);
    // The island search sizes its list to the objects in the world at each step; it keeps its room.
    world.getSimulationIslandManager()->getUnionFind().reset(objects);
    dispatcher.reserveManifolds(static_cast<int>(kPairsPerCollider * colliders.size()));
    solver.reserve(static_cast<int>(bodies.size()) + touches + 1, kPointsPerManifold * touches);
}

void PhysicsWorld::Impl::reservePairs(std::size_t pairs) {
    // Bullet's pair cache has no way to take room ahead; it grows its arrays and hash table as pairs come.
    // Pairs of stand-in proxies, made and dropped at once, grow it now, in the scene's load, to what the
    // scene's colliders may touch at once in play.
    btOverlappingPairCache* cache = broadphase.getOverlappingPairCache();
    if (static_cast<std::size_t>(cache->getOverlappingPairArray().capacity()) >= pairs) return;
    std::size_t n = 2;
    while (n * (n - 1) / 2 < pairs) ++n;
    btCollisionObject standIn;   // not a collider: the pair filter lets it pair
    std::vector<btBroadphaseProxy> proxies(n);
    for (std::size_t i = 0; i < n; ++i) {
        proxies[i] = btBroadphaseProxy(btVector3(0, 0, 0), btVector3(0, 0, 0), &standIn, 1, 1);
        proxies[i].m_uniqueId = -1 - static_cast<int>(i);
    }
    std::size_t made = 0;
    for (std::size_t i = 0; i < n && made < pairs; ++i) {
        for (std::size_t j = i + 1; j < n && made < pairs; ++j, ++made) cache->addOverlappingPair(&proxies[i], &proxies[j]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) cache->removeOverlappingPair(&proxies[i], &proxies[j], &dispatcher);
    }
}

PhysicsWorld::Impl::Body& PhysicsWorld::Impl::makeBody(Rigidbody& rb) {
    std::uint32_t slot;
    if (!freeBodies.empty()) {
        slot = freeBodies.back();
        freeBodies.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(bodies.size());
        bodies.emplace_back();
    }
    auto made = std::make_unique<Body>();
    Body* b = made.get();
    b->rb = &rb;
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &b->placeholder);
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserIndex(kTagBody);
    b->body->setUserPointer(b);
    // The compound's child list takes its room now rather than at the body's first shape in play.
    b->compound.addChildShape(btTransform::getIdentity(), &b->placeholder);
    b->compound.removeChildShapeByIndex(0);
    bodies[slot] = std::move(made);
    rb.handle_ = b;
    return *b;
}

void PhysicsWorld::enableBody(Rigidbody& rb) {
    Impl& w = *impl_;
    Impl::Body* b = Impl::bodyOf(rb);
    if (!b) b = &w.makeBody(rb);
    if (b->inWorld) return;
    if (!(rb.mass > 0.0f)) {
        Log::get().warning("Rigidbody on " + rb.gameObject().path() + ": field mass is " + std::to_string(rb.mass) +
                           ", not > 0; simulating with " + std::to_string(rb.effectiveMass()));
    }
    w.configureBody(*b);
    w.syncBodyPose(*b, true);
    w.addBodyToWorld(*b);
    ++w.liveBodies;
    w.reclassifySubtree(rb.gameObject());
    w.rebuildBody(*b);
    b->body->setLinearVelocity(bt(rb.velocity_));
    b->body->setAngularVelocity(bt(rb.angularVelocity_));
    if (!b->kinematic) b->body->activate(true);
}

void PhysicsWorld::disableBody(Rigidbody& rb) {
    Impl& w = *impl_;
    Impl::Body* b = Impl::bodyOf(rb);
    if (!b || !b->inWorld) return;
    w.removeBodyFromWorld(*b);
    --w.liveBodies;
    // A body switched off comes back at rest, as if new.
    rb.velocity_ = glm::vec3(0.0f);
    rb.angularVelocity_ = glm::vec3(0.0f);
    rb.pendingForce_ = glm::vec3(0.0f);
    b->body->setLinearVelocity(btVector3(0, 0, 0));
    b->body->setAngularVelocity(btVector3(0, 0, 0));
    b->body->clearForces();
    for (auto& e : w.colliders) {
        if (e && e->body == b) e->body = nullptr;
    }
}

void PhysicsWorld::releaseBody(Rigidbody& rb) {
    Impl& w = *impl_;
    Impl::Body* b = Impl::bodyOf(rb);
    if (!b) return;
    disableBody(rb);
    rb.handle_ = nullptr;
    for (std::uint32_t i = 0; i < w.bodies.size(); ++i) {
        if (w.bodies[i].get() == b) {
            w.bodies[i].reset();
            w.freeBodies.push_back(i);
            break;
        }
    }
}

void PhysicsWorld::pushBodyVelocity(Rigidbody& rb) {
    Impl::Body* b = Impl::bodyOf(rb);
    if (!b || !b->inWorld || b->kinematic) return;
    b->body->activate(true);
    b->body->setLinearVelocity(bt(rb.velocity_));
    b->body->setAngularVelocity(bt(rb.angularVelocity_));
}

bool PhysicsWorld::bodySleeping(const Rigidbody& rb) const {
    const Impl::Body* b = Impl::bodyOf(rb);
    return b && b->inWorld && !b->kinematic && !b->body->isActive();
}

void PhysicsWorld::wakeBody(Rigidbody& rb) {
    Impl::Body* b = Impl::bodyOf(rb);
    if (b && b->inWorld && !b->kinematic) b->body->activate(true);
}

void PhysicsWorld::lateFrame() { impl_->syncAll(); }

void PhysicsWorld::sceneStarting(Scene&) {
    const auto empty = [](const auto& list) {
        return std::all_of(list.begin(), list.end(), [](const auto& p) { return p == nullptr; });
    };
    if (!empty(impl_->colliders) || !empty(impl_->bodies)) return;
    const glm::vec3 g = impl_->gravity;
    impl_.reset();
    impl_ = std::make_unique<Impl>();
    setGravity(g);
}

void PhysicsWorld::fixedStep(float dt) {
    if (!(dt > 0.0f)) return;
    Impl& w = *impl_;
    for (auto& up : w.bodies) {
        Impl::Body* b = up.get();
        if (!b || !b->inWorld || !w.bodySettingsChanged(*b)) continue;
        if (w.configureBody(*b)) {
            w.removeBodyFromWorld(*b);
            w.addBodyToWorld(*b);
        }
        w.rebuildBody(*b);
    }
    w.syncAll();
    for (auto& up : w.bodies) {
        Impl::Body* b = up.get();
        if (!b || !b->inWorld || b->kinematic) continue;
        Rigidbody& rb = *b->rb;
        if (rb.pendingForce_ != glm::vec3(0.0f)) {
            // A sleeping body would ignore the push.
            b->body->activate(true);
            b->body->applyCentralForce(bt(rb.pendingForce_));
            rb.pendingForce_ = glm::vec3(0.0f);
        }
    }
    // No sub-steps: the engine already runs us at its fixed rate, and one Bullet step of exactly dt
    // gives a force-mode push delta v = F / m x dt.
    w.world.stepSimulation(dt, 0);
    w.writeBackBodies();
    w.collectEntries();
    w.deliverEntries();
}

}  // namespace engine
