#pragma once
// Exact ray and sphere tests for the three primitives. Bullet tests a ray or an overlap against a
// convex shape by iteration (a convex cast, GJK closest points): about a microsecond per object and a
// millimetre of tolerance. These closed forms are exact and take a few dozen nanoseconds, which the
// aiming fans and the zombies' re-targeting rays need (hundreds of thousands of rays a second).
// `tr` is the collider's Bullet pose (origin at its centre); `h` its world half extents.
//
// Private to the physics adapter: its queries and its own tests include this.
#include <algorithm>
#include <cmath>

#include <LinearMath/btTransform.h>
#include <glm/vec3.hpp>

#include "engine/physics/Collider.h"

namespace engine::primitives {

// A ray starting inside the shape does not hit it (it hits only what it enters).
inline bool rayBox(const btVector3& o, const btVector3& d, const btTransform& tr, const glm::vec3& h, float& t, btVector3& n) {
    const btVector3 lo = tr.invXform(o);
    const btVector3 ld = d * tr.getBasis();
    float enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
    int axis = -1;
    float side = 0.0f;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(ld[i]) < 1e-12f) {
            if (std::abs(lo[i]) > h[i]) return false;
            continue;
        }
        const float inv = 1.0f / ld[i];
        float a = (-h[i] - lo[i]) * inv, b = (h[i] - lo[i]) * inv;
        float s = -1.0f;
        if (a > b) {
            std::swap(a, b);
            s = 1.0f;
        }
        if (a > enter) {
            enter = a;
            axis = i;
            side = s;
        }
        leave = std::min(leave, b);
        if (enter > leave) return false;
    }
    if (axis < 0 || enter < 0.0f) return false;
    btVector3 local(0, 0, 0);
    local[axis] = side;
    t = enter;
    n = tr.getBasis() * local;
    return true;
}

inline bool raySphere(const btVector3& o, const btVector3& d, const btVector3& c, float r, float& t, btVector3& n) {
    const btVector3 oc = o - c;
    const float b = oc.dot(d);
    const float cc = oc.length2() - r * r;
    if (cc <= 0.0f || b > 0.0f) return false;
    const float disc = b * b - cc;
    if (disc < 0.0f) return false;
    t = -b - std::sqrt(disc);
    n = (oc + d * t) / r;
    return true;
}

inline float segmentParam(const btVector3& p, const btVector3& a, const btVector3& ab) {
    const float len2 = ab.length2();
    return len2 > 0.0f ? std::clamp((p - a).dot(ab) / len2, 0.0f, 1.0f) : 0.0f;
}

// The capsule's straight part runs from `a` to `b`.
inline bool rayCapsule(const btVector3& o, const btVector3& d, const btVector3& a, const btVector3& b, float r, float& t, btVector3& n) {
    const btVector3 ab = b - a;
    if ((o - (a + ab * segmentParam(o, a, ab))).length2() <= r * r) return false;
    float best = BT_LARGE_FLOAT;
    const btVector3 oa = o - a;
    const float abab = ab.dot(ab), abd = ab.dot(d), aboa = ab.dot(oa);
    const float k = abab - abd * abd;
    if (abab > 0.0f && k > 1e-9f * abab) {
        const float bq = abab * d.dot(oa) - aboa * abd;
        const float cq = abab * oa.dot(oa) - aboa * aboa - r * r * abab;
        const float disc = bq * bq - k * cq;
        if (disc >= 0.0f) {
            const float tb = (-bq - std::sqrt(disc)) / k;
            const float y = aboa + tb * abd;
            if (tb >= 0.0f && y > 0.0f && y < abab) {
                best = tb;
                n = (oa + d * tb - ab * (y / abab)) / r;
            }
        }
    }
    float tc;
    btVector3 nc;
    if (raySphere(o, d, a, r, tc, nc) && tc < best) { best = tc; n = nc; }
    if (raySphere(o, d, b, r, tc, nc) && tc < best) { best = tc; n = nc; }
    if (best == BT_LARGE_FLOAT) return false;
    t = best;
    return true;
}

// Ends of a capsule's straight part, from its pose and world half extents.
inline void capsuleEnds(const btTransform& tr, const glm::vec3& h, btVector3& a, btVector3& b) {
    const btVector3 up = tr.getBasis().getColumn(1) * (h.y - h.x);
    a = tr.getOrigin() - up;
    b = tr.getOrigin() + up;
}

inline bool rayShape(const btVector3& o, const btVector3& d, const btTransform& tr, const Collider::Shape& s, float& t, btVector3& n) {
    switch (s.kind) {
        case Collider::Shape::Kind::Box: return rayBox(o, d, tr, s.halfExtents, t, n);
        case Collider::Shape::Kind::Sphere: return raySphere(o, d, tr.getOrigin(), s.halfExtents.x, t, n);
        case Collider::Shape::Kind::Capsule: {
            btVector3 a, b;
            capsuleEnds(tr, s.halfExtents, a, b);
            return rayCapsule(o, d, a, b, s.halfExtents.x, t, n);
        }
    }
    return false;
}

// Touching counts: a sphere that just reaches the surface overlaps.
inline bool sphereTouches(const btVector3& c, float r, const btTransform& tr, const Collider::Shape& s) {
    switch (s.kind) {
        case Collider::Shape::Kind::Box: {
            const btVector3 q = tr.invXform(c);
            const glm::vec3& h = s.halfExtents;
            const btVector3 nearest(std::clamp(q.x(), -h.x, h.x), std::clamp(q.y(), -h.y, h.y), std::clamp(q.z(), -h.z, h.z));
            return (q - nearest).length2() <= r * r;
        }
        case Collider::Shape::Kind::Sphere: {
            const float reach = r + s.halfExtents.x;
            return (c - tr.getOrigin()).length2() <= reach * reach;
        }
        case Collider::Shape::Kind::Capsule: {
            btVector3 a, b;
            capsuleEnds(tr, s.halfExtents, a, b);
            const btVector3 ab = b - a;
            const float reach = r + s.halfExtents.x;
            return (c - (a + ab * segmentParam(c, a, ab))).length2() <= reach * reach;
        }
    }
    return false;
}

}  // namespace engine::primitives
