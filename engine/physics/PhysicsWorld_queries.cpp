// Rays and overlaps: candidates from Bullet's bounds trees, then the exact primitive tests.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsPrimitives.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using primitives::rayShape;
using primitives::sphereTouches;

// Clips the ray against one axis after another and keeps the stretch inside all three; `enter` is
// where it starts, 0 when the origin is inside the box. A ray from x = 0 along +x with limit 10
// meets a box spanning x 4 to 6 at `enter` 4; with limit 3 the stretch is empty and the result is
// false.
bool PhysicsWorld::Impl::slab(const btDbvtVolume& v, const btVector3& o, const btVector3& inv, float limit, float& enter) {
    float t0 = 0.0f, t1 = limit;
    for (int i = 0; i < 3; ++i) {
        float a = (v.Mins()[i] - o[i]) * inv[i];
        float b = (v.Maxs()[i] - o[i]) * inv[i];
        // Along a negative direction the far face comes out first: origin 10, inverse -1 and a box
        // from 4 to 6 give 6 and 4.
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    enter = t0;
    return t0 <= t1;
}

// The closest solid along a ray. Bullet's own ray walk cannot stop early: it visits every object
// along the whole ray. This walks Bullet's bounds trees nearest child first and drops every node
// that starts beyond the closest hit so far, so a ray that soon meets something costs little
// however long it is.
PhysicsWorld::Impl::ColliderEntry* PhysicsWorld::Impl::closestAlongRay(const btVector3& o, const btVector3& d, float& best, btVector3& normal) {
    btVector3 inv;
    // A true infinity times 0 would be NaN for an origin lying exactly on a face; a large finite
    // number gives 0 there.
    for (int i = 0; i < 3; ++i) inv[i] = d[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / d[i];
    ColliderEntry* found = nullptr;
    // `best` carries over from one tree to the next, so a hit in the first already prunes the
    // second.
    for (const btDbvt& tree : broadphase.m_sets) {
        float enter;
        if (!tree.m_root || !slab(tree.m_root->volume, o, inv, best, enter)) continue;
        // The stack is shared between calls to keep its storage, so two rays cannot be walked at
        // once in the same world.
        rayStack.clear();
        rayStack.push_back({tree.m_root, enter});
        while (!rayStack.empty()) {
            const NodeVisit v = rayStack.back();
            rayStack.pop_back();
            // `best` may have shrunk since this node was pushed: one that starts at 5 is dropped
            // once something was hit at 3.
            if (v.enter > best) continue;
            if (v.node->isleaf()) {
                const auto* proxy = static_cast<const btBroadphaseProxy*>(v.node->data);
                // This walk goes around Bullet's own filtering, so both sides are checked here. A
                // disabled collider has group 0 (see `applyFilter`) and drops out.
                if ((proxy->m_collisionFilterGroup & kSolids) == 0 || (proxy->m_collisionFilterMask & kQuery) == 0) continue;
                ColliderEntry* e = entryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
                float t;
                btVector3 n;
                // The leaf's bounds only make it a candidate; the exact shape decides. A hit
                // exactly at the limit counts.
                if (e && rayShape(o, d, e->object.getWorldTransform(), e->shapeDesc, t, n) && t <= best) {
                    best = t;
                    normal = n;
                    found = e;
                }
                continue;
            }
            float e0, e1;
            const bool h0 = slab(v.node->childs[0]->volume, o, inv, best, e0);
            const bool h1 = slab(v.node->childs[1]->volume, o, inv, best, e1);
            // The nearer child goes on top, so it is walked first.
            if (h0 && h1) {
                if (e0 <= e1) {
                    rayStack.push_back({v.node->childs[1], e1});
                    rayStack.push_back({v.node->childs[0], e0});
                } else {
                    rayStack.push_back({v.node->childs[0], e0});
                    rayStack.push_back({v.node->childs[1], e1});
                }
            } else if (h0) {
                rayStack.push_back({v.node->childs[0], e0});
            } else if (h1) {
                rayStack.push_back({v.node->childs[1], e1});
            }
        }
    }
    return found;
}

// Gathers by bounds and filter alone, so the list can hold objects that the query shape itself
// does not touch.
struct PhysicsWorld::Impl::BoundsGather : btBroadphaseAabbCallback {
    int mask;
    std::vector<const btCollisionObject*>& out;
    BoundsGather(int m, std::vector<const btCollisionObject*>& o) : mask(m), out(o) {}
    bool process(const btBroadphaseProxy* p) override {
        if ((p->m_collisionFilterGroup & mask) != 0 && (p->m_collisionFilterMask & kQuery) != 0) {
            out.push_back(static_cast<const btCollisionObject*>(p->m_clientObject));
        }
        return true;
    }
};

// The direction may have any length but zero; it is normalised first, so distances come out in
// world units. `hit` is reset before any check, so a miss leaves no stale collider in it.
bool PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, RaycastHit& hit) {
    hit = RaycastHit{};
    const float len = glm::length(direction);
    // Written as negated comparisons so that NaN fails too. An infinite `maxDistance` passes and
    // is capped on the next line.
    if (!(len > 1e-12f) || !(maxDistance > 0.0f) || !std::isfinite(len)) return false;
    maxDistance = std::min(maxDistance, Physics::kMaxRayDistance);
    Impl& w = *impl_;
    w.syncAll();
    const glm::vec3 dir = direction / len;
    const btVector3 from = bt(origin);
    const btVector3 d = bt(dir);
    float best = maxDistance;
    btVector3 normal(0, 0, 0);
    Impl::ColliderEntry* found = w.closestAlongRay(from, d, best, normal);
    if (!found) return false;
    hit.distance = best;
    hit.point = origin + dir * best;
    hit.normal = normal.length2() > 0.0f ? glm::normalize(gl(normal)) : -dir;
    hit.collider = found->collider;
    return true;
}

// Replaces the contents of `out`, also when the radius is refused and nothing is found.
std::size_t PhysicsWorld::overlapSphere(glm::vec3 center, float radius, std::vector<Collider*>& out) {
    out.clear();
    if (!(radius > 0.0f) || !std::isfinite(radius)) return 0;
    Impl& w = *impl_;
    w.syncAll();
    const btVector3 c = bt(center);
    w.candidates.clear();
    Impl::BoundsGather gather(kSolids, w.candidates);
    // The box reaches past the sphere at its corners: with radius 1, a spot at (0.9, 0.9, 0.9)
    // from the centre is in the box but about 1.56 away, so `sphereTouches` has the last word.
    w.broadphase.aabbTest(c - btVector3(radius, radius, radius), c + btVector3(radius, radius, radius), gather);
    // Each collider is one Bullet object, met once by the bounds walk: one entry per collider.
    for (const btCollisionObject* o : w.candidates) {
        Impl::ColliderEntry* e = Impl::entryOf(o);
        if (e && sphereTouches(c, radius, e->object.getWorldTransform(), e->shapeDesc)) out.push_back(e->collider);
    }
    return out.size();
}

}  // namespace engine
