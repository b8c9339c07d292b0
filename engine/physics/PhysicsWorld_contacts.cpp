// Contact entries: the collider pairs that started touching at a step, and their delivery.
#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

// Keeps the colliders of one moving object from meeting each other, on top of the group filter.
bool PhysicsWorld::Impl::PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    // Once installed, this callback replaces Bullet's own group test, so both directions are
    // checked here: two kStatic solids fail at once, since maskOf(kStatic) leaves out kStatic.
    if ((a->m_collisionFilterGroup & b->m_collisionFilterMask) == 0) return false;
    if ((b->m_collisionFilterGroup & a->m_collisionFilterMask) == 0) return false;
    const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
    const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
    // The user pointer is a ColliderEntry only under kTagCollider; a Rigidbody's Bullet body
    // stores a Body there, so the tags come before the casts.
    if (oa->getUserIndex() == kTagCollider && ob->getUserIndex() == kTagCollider) {
        const auto* ea = static_cast<const ColliderEntry*>(oa->getUserPointer());
        const auto* eb = static_cast<const ColliderEntry*>(ob->getUserPointer());
        if (ea->owner == eb->owner) return false;
    }
    return true;
}

// A pair dropped from `touching` counts as new in collectEntries if it touches again. The
// remaining keys stay in order, which the merge there relies on.
void PhysicsWorld::Impl::forgetPairsOf(std::uint32_t slot) {
    touching.erase(std::remove_if(touching.begin(), touching.end(),
                                  [slot](std::uint64_t k) {
                                      // pairKey puts the smaller slot in the high half: slots 7
                                      // and 3 give (3 << 32) | 7, so either half may match.
                                      return static_cast<std::uint32_t>(k >> 32) == slot ||
                                             static_cast<std::uint32_t>(k) == slot;
                                  }),
                   touching.end());
}

// Slots are reused after a release, so the serial must match too; a pair noted for an earlier
// occupant gets null.
PhysicsWorld::Impl::ColliderEntry* PhysicsWorld::Impl::validEntry(std::uint32_t slot, std::uint64_t serial) const {
    if (slot >= colliders.size()) return nullptr;
    ColliderEntry* e = colliders[slot].get();
    return e && e->serial == serial ? e : nullptr;
}

void PhysicsWorld::Impl::collectEntries() {
    touchingNow.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        // Null for a Rigidbody's Bullet body, so only contacts between the colliders' own objects
        // count.
        ColliderEntry* a = entryOf(m->getBody0());
        ColliderEntry* b = entryOf(m->getBody1());
        if (!a || !b || !a->enabled || !b->enabled) continue;
        for (int p = 0; p < m->getNumContacts(); ++p) {
            // Bullet can keep a manifold for shapes that are still apart, so the distance decides;
            // one close point settles the pair.
            if (m->getContactPoint(p).getDistance() <= kTouchDistance) {
                touchingNow.push_back(pairKey(a->slot, b->slot));
                break;
            }
        }
    }
    std::sort(touchingNow.begin(), touchingNow.end());
    touchingNow.erase(std::unique(touchingNow.begin(), touchingNow.end()), touchingNow.end());

    pending.clear();
    std::size_t j = 0;
    // Both lists are sorted, so one forward pass finds the new keys: with 5 and 9 in `touching`
    // and 5, 7, 9 now, only 7 becomes pending.
    for (std::uint64_t key : touchingNow) {
        while (j < touching.size() && touching[j] < key) ++j;
        if (j < touching.size() && touching[j] == key) continue;
        ColliderEntry* a = colliders[static_cast<std::uint32_t>(key >> 32)].get();
        ColliderEntry* b = colliders[static_cast<std::uint32_t>(key)].get();
        pending.push_back({a->slot, b->slot, a->serial, b->serial, a->isTrigger || b->isTrigger});
    }
    touching.swap(touchingNow);
}

void PhysicsWorld::Impl::deliverTo(GameObject& to, Collider& other, bool trigger) {
    const auto& comps = to.components();
    for (std::size_t i = 0; i < comps.size(); ++i) {
        // A callback may switch the object off; its remaining components hear nothing more.
        if (!to.activeInHierarchy()) return;
        if (trigger) Lifecycle::triggerEnter(*comps[i], other);
        else Lifecycle::collisionEnter(*comps[i], other);
    }
}

void PhysicsWorld::Impl::deliverEntries() {
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const Pending p = pending[i];
        // An earlier pair's callbacks may have released a collider, so entries are looked up by
        // slot and serial here.
        ColliderEntry* a = validEntry(p.a, p.serialA);
        ColliderEntry* b = validEntry(p.b, p.serialB);
        if (!a || !b) continue;
        deliverTo(a->collider->gameObject(), *b->collider, p.trigger);
        // The first side's callbacks may have destroyed either collider (outside a frame).
        a = validEntry(p.a, p.serialA);
        b = validEntry(p.b, p.serialB);
        if (!a || !b) continue;
        deliverTo(b->collider->gameObject(), *a->collider, p.trigger);
    }
    pending.clear();
}

}  // namespace engine
