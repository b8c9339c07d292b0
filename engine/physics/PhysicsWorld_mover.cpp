// The character mover: out of what it was left inside, then swept along the move, sliding on what it meets.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

// The mover's sweep: solids of other objects only, and only surfaces it moves into (one it
// grazes or leaves does not stop it).
struct PhysicsWorld::Impl::SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    const GameObject* owner;
    btVector3 dir;
    SweepCallback(const btVector3& from, const btVector3& to, const GameObject* o, const btVector3& d)
        : ClosestConvexResultCallback(from, to), owner(o), dir(d) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
        const ColliderEntry* e = entryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return e && e->owner != owner;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(dir) > -1e-4f) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

// The deepest overlap of the mover with a solid of another object, and the way out of it.
struct PhysicsWorld::Impl::PenetrationCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self;
    const GameObject* owner;
    btVector3 push{0, 0, 0};
    float depth = 0.0f;
    PenetrationCallback(const btCollisionObject* s, const GameObject* o) : self(s), owner(o) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ContactResultCallback::needsCollision(proxy)) return false;
        const ColliderEntry* e = entryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return e && e->owner != owner;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const float d = -cp.getDistance();
        if (d <= depth) return 0;
        // The normal points from the second object to the first.
        depth = d;
        push = w0->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        return 0;
    }
};

CollisionFlags PhysicsWorld::moveCharacter(CharacterMover& mover, glm::vec3 displacement) {
    Impl& w = *impl_;
    Impl::ColliderEntry* e = Impl::entryOf(mover);
    if (!e || !e->enabled) return CollisionFlags::None;
    w.syncAll();
    auto* shape = static_cast<btConvexShape*>(e->shape.get());
    const btQuaternion rot = e->object.getWorldTransform().getRotation();
    const btVector3 start = e->object.getWorldTransform().getOrigin();
    btVector3 pos = start;
    const float skin = std::max(std::isfinite(mover.skinWidth) ? mover.skinWidth : 0.0f, kPenetrationSlop);

    // Out of anything it was left inside (something moved into it, or it was placed there), so the
    // sweeps below start clear.
    for (int round = 0; round < kMoverIterations; ++round) {
        e->object.setWorldTransform(btTransform(rot, pos));
        Impl::PenetrationCallback cb(&e->object, e->owner);
        cb.m_collisionFilterGroup = kQuery;
        cb.m_collisionFilterMask = kSolids;
        w.world.contactTest(&e->object, cb);
        if (cb.depth <= kPenetrationSlop) break;
        pos += cb.push * (cb.depth + kPenetrationSlop);
    }

    CollisionFlags flags = CollisionFlags::None;
    btVector3 remaining = bt(displacement);
    const btVector3 wanted = remaining;
    for (int i = 0; i < kMoverIterations; ++i) {
        const float len = remaining.length();
        if (!(len > 1e-6f)) break;
        const btVector3 dir = remaining / len;
        // Sweep a skin further than asked, so a surface just beyond the end still keeps its gap.
        const btVector3 target = pos + dir * (len + skin);
        Impl::SweepCallback cb(pos, target, e->owner, dir);
        cb.m_collisionFilterGroup = kQuery;
        cb.m_collisionFilterMask = kSolids;
        w.world.convexSweepTest(shape, btTransform(rot, pos), btTransform(rot, target), cb);
        if (!cb.hasHit()) {
            pos += remaining;
            break;
        }
        btVector3 n = cb.m_hitNormalWorld;
        n = n.length2() > 0.0f ? n.normalized() : -dir;
        // Stop where the gap along the surface normal is one skin; the sweep keeps only surfaces it
        // moves into, so the cosine is at least 1e-4.
        const float approach = std::max(-dir.dot(n), 1e-4f);
        const float travel = std::clamp(cb.m_closestHitFraction * (len + skin) - skin / approach, 0.0f, len);
        pos += dir * travel;
        if (n.y() > 0.7f) flags = flags | CollisionFlags::Below;
        else if (n.y() < -0.7f) flags = flags | CollisionFlags::Above;
        else flags = flags | CollisionFlags::Sides;
        // Slide: what is left of the move, less its part into the surface.
        const btVector3 left = dir * (len - travel);
        remaining = left - n * left.dot(n);
        // In a corner the slide can turn back against the wanted move; stop rather than jitter.
        if (remaining.dot(wanted) <= 0.0f) break;
    }

    Transform& t = mover.transform();
    t.setPosition(t.position() + gl(pos - start));
    e->object.setWorldTransform(w.poseOf(t, mover.center));
    e->pose = t.localToWorld();
    e->center = mover.center;
    e->syncedAt = Transform::changeStamp();
    w.world.updateSingleAabb(&e->object);
    mover.flags_ = flags;
    return flags;
}

}  // namespace engine
