#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <btBulletDynamicsCommon.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// Filter groups. Which pairs may ever touch is decided here, in the broadphase: two statics never
// meet, triggers meet only what moves, a Rigidbody's Bullet body meets solids but never its own
// colliders (they ride along with it), and queries see solids only.
constexpr int kStatic = 1 << 0;          // solid collider that only code moves
constexpr int kAgent = 1 << 1;           // solid collider of a mover or navigation agent (no Rigidbody)
constexpr int kBodyProxy = 1 << 2;       // solid collider of an object with a Rigidbody
constexpr int kTriggerStatic = 1 << 3;
constexpr int kTriggerMoving = 1 << 4;
constexpr int kBody = 1 << 5;            // the Bullet body of a Rigidbody
constexpr int kQuery = 1 << 6;           // rays, overlaps and mover sweeps
constexpr int kSolids = kStatic | kAgent | kBodyProxy;
constexpr int kTriggers = kTriggerStatic | kTriggerMoving;

int maskOf(int group) {
    switch (group) {
        case kStatic: return kAgent | kBodyProxy | kTriggerMoving | kBody | kQuery;
        case kAgent: return kSolids | kTriggers | kBody | kQuery;
        case kBodyProxy: return kSolids | kTriggers | kQuery;
        case kTriggerStatic: return kAgent | kBodyProxy | kTriggerMoving;
        case kTriggerMoving: return kSolids | kTriggers;
        default: return 0;
    }
}

// A pair counts as touching with a contact at most this far apart [world units].
constexpr float kTouchDistance = 0.001f;
// Below this a mover counts as inside what it meets and is pushed out before it moves [world units].
constexpr float kPenetrationSlop = 1e-4f;
constexpr int kMoverIterations = 4;
// Bullet's default margin; boxes thinner than twice this get a smaller one so they keep their size.
constexpr float kBoxMargin = 0.04f;

// What a Bullet object's user index says it stands for.
constexpr int kTagCollider = 1;
constexpr int kTagBody = 2;

btVector3 bt(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }
glm::vec3 gl(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
btQuaternion bt(glm::quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
glm::quat gl(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

// Scales read back from a turning object's matrix wobble in the last bits; that is no new shape.
bool sameShape(const Collider::Shape& a, const Collider::Shape& b) {
    if (a.kind != b.kind) return false;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a.halfExtents[i] - b.halfExtents[i]) > 1e-5f * std::max(a.halfExtents[i], b.halfExtents[i])) return false;
    }
    return true;
}

std::unique_ptr<btCollisionShape> makeShape(const Collider::Shape& s) {
    const glm::vec3 h = s.halfExtents;
    switch (s.kind) {
        case Collider::Shape::Kind::Box: {
            auto box = std::make_unique<btBoxShape>(bt(h));
            box->setMargin(std::min(kBoxMargin, 0.5f * std::min({h.x, h.y, h.z})));
            return box;
        }
        case Collider::Shape::Kind::Sphere:
            return std::make_unique<btSphereShape>(h.x);
        case Collider::Shape::Kind::Capsule:
            // Bullet's capsule height is the straight part between the caps.
            return std::make_unique<btCapsuleShape>(h.x, 2.0f * (h.y - h.x));
    }
    return nullptr;
}

// Exact ray and sphere tests for the three primitives. Bullet tests a ray or an overlap against a
// convex shape by iteration (a convex cast, GJK closest points): about a microsecond per object and a
// millimetre of tolerance. These closed forms are exact and take a few dozen nanoseconds, which the
// aiming fans and the zombies' re-targeting rays need (hundreds of thousands of rays a second).
// `tr` is the collider's Bullet pose (origin at its centre); `h` its world half extents.

// A ray starting inside the shape does not hit it (it hits only what it enters).
bool rayBox(const btVector3& o, const btVector3& d, const btTransform& tr, const glm::vec3& h, float& t, btVector3& n) {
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

bool raySphere(const btVector3& o, const btVector3& d, const btVector3& c, float r, float& t, btVector3& n) {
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

float segmentParam(const btVector3& p, const btVector3& a, const btVector3& ab) {
    const float len2 = ab.length2();
    return len2 > 0.0f ? std::clamp((p - a).dot(ab) / len2, 0.0f, 1.0f) : 0.0f;
}

// The capsule's straight part runs from `a` to `b`.
bool rayCapsule(const btVector3& o, const btVector3& d, const btVector3& a, const btVector3& b, float r, float& t, btVector3& n) {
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
void capsuleEnds(const btTransform& tr, const glm::vec3& h, btVector3& a, btVector3& b) {
    const btVector3 up = tr.getBasis().getColumn(1) * (h.y - h.x);
    a = tr.getOrigin() - up;
    b = tr.getOrigin() + up;
}

bool rayShape(const btVector3& o, const btVector3& d, const btTransform& tr, const Collider::Shape& s, float& t, btVector3& n) {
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
bool sphereTouches(const btVector3& c, float r, const btTransform& tr, const Collider::Shape& s) {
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

// A drag share as Bullet takes it: within 0..1, a value that is not a number counts as none.
float unitShare(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

}  // namespace

struct PhysicsWorld::Impl {
    struct Body;

    // The Bullet side of one collider. It stays in the Bullet world while the collider is off, with an
    // empty filter, so turning it on again allocates nothing.
    struct ColliderEntry {
        Collider* collider = nullptr;
        std::uint32_t slot = 0;
        std::uint64_t serial = 0;               ///< Unique per entry ever made; tells a reused slot apart.
        btCollisionObject object;
        std::unique_ptr<btCollisionShape> shape;
        Collider::Shape shapeDesc;              ///< What `shape` was built from.
        glm::vec3 center{0.0f};                 ///< `center` when the pose was last taken.
        glm::mat4 pose{0.0f};                   ///< The object's localToWorld when last taken.
        int group = 0;
        const GameObject* owner = nullptr;      ///< The moving body it belongs to, or its own object.
        bool enabled = false;
        bool isTrigger = false;
        Body* body = nullptr;                   ///< The Rigidbody whose shape holds this collider.
    };

    // The Bullet side of one Rigidbody, and the settings it was last configured with. With one solid
    // collider the body is that collider's shape, placed at its centre; with more it is a compound
    // around the object's origin (Bullet's compound pairs allocate each step, so only then).
    struct Body {
        Rigidbody* rb = nullptr;
        std::unique_ptr<btRigidBody> body;
        btCompoundShape compound{false};
        btSphereShape placeholder{0.05f};       ///< Stands in while no solid collider gives a shape.
        glm::vec3 offset{0.0f};                 ///< Body origin in the object's frame [world units].
        glm::mat4 pose{0.0f};
        bool inWorld = false;
        bool hasSolid = false;
        bool kinematic = false;
        bool gravity = true;
        float mass = 1.0f;
        float drag = 0.0f;
        float angularDrag = 0.0f;
    };

    // Keeps the colliders of one moving object from meeting each other, on top of the group filter.
    struct PairFilter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
            if ((a->m_collisionFilterGroup & b->m_collisionFilterMask) == 0) return false;
            if ((b->m_collisionFilterGroup & a->m_collisionFilterMask) == 0) return false;
            const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
            const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
            if (oa->getUserIndex() == kTagCollider && ob->getUserIndex() == kTagCollider) {
                const auto* ea = static_cast<const ColliderEntry*>(oa->getUserPointer());
                const auto* eb = static_cast<const ColliderEntry*>(ob->getUserPointer());
                if (ea->owner == eb->owner) return false;
            }
            return true;
        }
    };

    struct Pending {
        std::uint32_t a, b;
        std::uint64_t serialA, serialB;
        bool trigger;
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};

    std::vector<std::unique_ptr<ColliderEntry>> colliders;   ///< By slot; null slots are free.
    std::vector<std::uint32_t> freeColliders;
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<std::uint32_t> freeBodies;
    std::uint64_t nextSerial = 1;
    std::size_t enabledCount = 0;
    std::size_t liveBodies = 0;

    std::vector<std::uint64_t> touching;       ///< Pairs touching at the last step, sorted.
    std::vector<std::uint64_t> touchingNow;
    std::vector<Pending> pending;
    std::uint64_t syncedStamp = 0;             ///< Transform::changeStamp() when poses were last taken.

    // Scratch of rays and overlaps, kept to stay off the heap.
    struct NodeVisit {
        const btDbvtNode* node;
        float enter;                  ///< Where the ray enters the node's bounds [world units].
    };
    std::vector<NodeVisit> rayStack;
    std::vector<const btCollisionObject*> candidates;

    Impl() {
        world.setGravity(bt(gravity));
        // Statics sleep and are refreshed by hand when code moves them; only moving things need
        // their bounds recomputed each step.
        world.setForceUpdateAllAabbs(false);
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        colliders.reserve(256);
        bodies.reserve(32);
        touching.reserve(1024);
        touchingNow.reserve(1024);
        pending.reserve(256);
        rayStack.reserve(256);
        candidates.reserve(256);
    }

    static ColliderEntry* entryOf(const Collider& c) { return static_cast<ColliderEntry*>(c.handle_); }
    static Body* bodyOf(const Rigidbody& rb) { return static_cast<Body*>(rb.handle_); }
    static ColliderEntry* entryOf(const btCollisionObject* o) {
        return o && o->getUserIndex() == kTagCollider ? static_cast<ColliderEntry*>(o->getUserPointer()) : nullptr;
    }

    static btTransform poseOf(const Transform& t, glm::vec3 localPoint) {
        return btTransform(bt(t.rotation()), bt(t.transformPoint(localPoint)));
    }

    // The same from the object's localToWorld, which has no shear: its columns are the scaled axes.
    static btTransform poseOf(const glm::mat4& m, const glm::vec3& scale, const Transform& t, glm::vec3 localPoint) {
        const glm::vec3 origin(m * glm::vec4(localPoint, 1.0f));
        if (scale.x < 1e-6f || scale.y < 1e-6f || scale.z < 1e-6f) return btTransform(bt(t.rotation()), bt(origin));
        const glm::mat3 r(glm::vec3(m[0]) / scale.x, glm::vec3(m[1]) / scale.y, glm::vec3(m[2]) / scale.z);
        // A mirroring scale leaves no rotation in the matrix; the transform still knows its own.
        if (glm::determinant(r) < 0.0f) return btTransform(bt(t.rotation()), bt(origin));
        return btTransform(bt(glm::normalize(glm::quat_cast(r))), bt(origin));
    }

    static glm::vec3 scaleOf(const glm::mat4& m) {
        return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
    }

    // Filter groups and Bullet flags from what the collider is now.
    void classify(ColliderEntry& e) {
        Collider& c = *e.collider;
        GameObject* mover = c.movingBody();
        e.owner = mover ? mover : &c.gameObject();
        e.isTrigger = c.isTrigger;
        int group;
        if (c.isTrigger) group = mover ? kTriggerMoving : kTriggerStatic;
        else if (!mover) group = kStatic;
        else group = mover->getComponent<Rigidbody>() ? kBodyProxy : kAgent;
        e.group = group;

        int flags = mover ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        e.object.setCollisionFlags(flags);
        // Sleeping objects are skipped by Bullet's bound updates; moving ones must stay awake so pairs
        // of two of them are still tested.
        e.object.forceActivationState(mover && e.enabled ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        applyFilter(e);
    }

    void applyFilter(ColliderEntry& e) {
        btBroadphaseProxy* proxy = e.object.getBroadphaseHandle();
        if (!proxy) return;
        const int group = e.enabled ? e.group : 0;
        const int mask = e.enabled ? maskOf(e.group) : 0;
        if (proxy->m_collisionFilterGroup == group && proxy->m_collisionFilterMask == mask) return;
        proxy->m_collisionFilterGroup = group;
        proxy->m_collisionFilterMask = mask;
        broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
    }

    // Brings one collider's shape and pose over from its component; `force` skips the comparisons.
    void syncCollider(ColliderEntry& e, bool force) {
        Collider& c = *e.collider;
        const Transform& t = c.transform();
        const glm::mat4 m = t.localToWorld();
        const glm::vec3 scale = scaleOf(m);
        const Collider::Shape desc = c.shapeAtScale(scale);
        const bool reshaped = force || !e.shape || !sameShape(desc, e.shapeDesc);
        if (reshaped) {
            std::unique_ptr<btCollisionShape> old = std::move(e.shape);
            e.shape = makeShape(desc);
            e.shapeDesc = desc;
            e.object.setCollisionShape(e.shape.get());
            if (e.object.getBroadphaseHandle()) {
                broadphase.getOverlappingPairCache()->cleanProxyFromPairs(e.object.getBroadphaseHandle(), &dispatcher);
            }
            if (e.body) rebuildBody(*e.body);
        }
        if (c.isTrigger != e.isTrigger) {
            classify(e);
            // A trigger adds nothing to its body's shape; a solid does.
            if (Body* b = e.body ? e.body : bodyFor(e)) rebuildBody(*b);
        }
        if (!reshaped && m == e.pose && c.center == e.center) return;
        const bool centerMoved = c.center != e.center;
        e.pose = m;
        e.center = c.center;
        e.object.setWorldTransform(poseOf(m, scale, t, c.center));
        if (e.object.getBroadphaseHandle()) world.updateSingleAabb(&e.object);
        if (centerMoved && e.body) rebuildBody(*e.body);
    }

    Body* bodyFor(const ColliderEntry& e) const {
        Rigidbody* rb = e.collider->gameObject().getComponent<Rigidbody>();
        if (!rb) return nullptr;
        Body* b = bodyOf(*rb);
        return b && b->inWorld ? b : nullptr;
    }

    // Takes every pose and shape over from the transforms, unless nothing moved since the last look.
    void syncAll(bool force = false) {
        const std::uint64_t stamp = Transform::changeStamp();
        if (!force && stamp == syncedStamp) return;
        syncedStamp = stamp;
        for (std::size_t i = 0; i < colliders.size(); ++i) {
            ColliderEntry* e = colliders[i].get();
            if (e && e->enabled) syncCollider(*e, false);
        }
        for (auto& b : bodies) {
            if (b && b->inWorld) syncBodyPose(*b, false);
        }
    }

    void syncBodyPose(Body& b, bool force) {
        const Transform& t = b.rb->transform();
        const glm::mat4 m = t.localToWorld();
        if (!force && m == b.pose) return;
        // Code moved the object: the body goes where the transform says, keeping its velocity.
        b.pose = m;
        const glm::quat r = t.rotation();
        const btTransform tr(bt(r), bt(t.position() + r * b.offset));
        b.body->setWorldTransform(tr);
        b.body->setInterpolationWorldTransform(tr);
        if (b.inWorld) {
            if (!b.kinematic) b.body->activate(true);
            world.updateSingleAabb(b.body.get());
        }
    }

    // The body's shape from the enabled solid colliders on its object, then its mass properties.
    void rebuildBody(Body& b) {
        for (int i = b.compound.getNumChildShapes() - 1; i >= 0; --i) b.compound.removeChildShapeByIndex(i);
        const GameObject& obj = b.rb->gameObject();
        const glm::vec3 scale = b.rb->transform().lossyScale();
        ColliderEntry* single = nullptr;
        int solids = 0;
        for (auto& up : colliders) {
            ColliderEntry* e = up.get();
            if (!e) continue;
            const bool belongs = e->enabled && !e->isTrigger && &e->collider->gameObject() == &obj;
            if (!belongs) {
                if (e->body == &b) e->body = nullptr;
                continue;
            }
            e->body = &b;
            single = e;
            ++solids;
            b.compound.addChildShape(btTransform(btQuaternion::getIdentity(), bt(e->collider->center * scale)), e->shape.get());
        }
        b.hasSolid = solids > 0;
        btCollisionShape* shape = &b.placeholder;
        glm::vec3 offset(0.0f);
        if (solids == 1) {
            shape = single->shape.get();
            offset = single->collider->center * scale;
        } else if (solids > 1) {
            shape = &b.compound;
        }
        if (b.body->getCollisionShape() != shape) b.body->setCollisionShape(shape);
        if (offset != b.offset) {
            b.offset = offset;
            syncBodyPose(b, true);
        }
        applyBodyMass(b);
        if (b.inWorld) {
            btBroadphaseProxy* proxy = b.body->getBroadphaseHandle();
            proxy->m_collisionFilterMask = bodyMask(b);
            broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
            world.updateSingleAabb(b.body.get());
        }
    }

    static int bodyMask(const Body& b) {
        if (b.kinematic) return kBody;
        return b.hasSolid ? (kStatic | kAgent | kBody) : 0;
    }

    void applyBodyMass(Body& b) {
        if (b.kinematic) {
            b.body->setMassProps(0.0f, btVector3(0, 0, 0));
        } else {
            btVector3 inertia(0, 0, 0);
            b.body->getCollisionShape()->calculateLocalInertia(b.mass, inertia);
            b.body->setMassProps(b.mass, inertia);
        }
        b.body->updateInertiaTensor();
    }

    // Reads the Rigidbody's settings into its body; true when the body must re-enter the world (it
    // turned kinematic or back).
    bool configureBody(Body& b) {
        Rigidbody& rb = *b.rb;
        const bool kinematicChanged = rb.isKinematic != b.kinematic;
        b.kinematic = rb.isKinematic;
        b.mass = rb.effectiveMass();
        b.gravity = rb.useGravity;
        b.drag = unitShare(rb.drag);
        b.angularDrag = unitShare(rb.angularDrag);

        int flags = b.body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        b.body->setCollisionFlags(flags);
        b.body->forceActivationState(b.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        const int bodyFlags = b.body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
        b.body->setFlags(b.gravity ? bodyFlags : bodyFlags | BT_DISABLE_WORLD_GRAVITY);
        b.body->setGravity(b.gravity && !b.kinematic ? bt(gravity) : btVector3(0, 0, 0));
        b.body->setDamping(b.drag, b.angularDrag);
        applyBodyMass(b);
        return kinematicChanged;
    }

    bool bodySettingsChanged(const Body& b) const {
        const Rigidbody& rb = *b.rb;
        return rb.isKinematic != b.kinematic || rb.effectiveMass() != b.mass || rb.useGravity != b.gravity ||
               unitShare(rb.drag) != b.drag || unitShare(rb.angularDrag) != b.angularDrag;
    }

    void addBodyToWorld(Body& b) {
        world.addRigidBody(b.body.get(), kBody, bodyMask(b));
        b.inWorld = true;
    }

    void removeBodyFromWorld(Body& b) {
        world.removeRigidBody(b.body.get());
        b.inWorld = false;
    }

    // Colliders of the object and its children go by what moves them; a Rigidbody came or went.
    void reclassifySubtree(const GameObject& root) {
        for (auto& up : colliders) {
            ColliderEntry* e = up.get();
            if (e && e->collider->transform().isChildOf(root.transform())) classify(*e);
        }
    }

    void forgetPairsOf(std::uint32_t slot) {
        touching.erase(std::remove_if(touching.begin(), touching.end(),
                                      [slot](std::uint64_t k) {
                                          return static_cast<std::uint32_t>(k >> 32) == slot ||
                                                 static_cast<std::uint32_t>(k) == slot;
                                      }),
                       touching.end());
    }

    ColliderEntry* validEntry(std::uint32_t slot, std::uint64_t serial) const {
        if (slot >= colliders.size()) return nullptr;
        ColliderEntry* e = colliders[slot].get();
        return e && e->serial == serial ? e : nullptr;
    }

    // The pairs touching now that were not at the last step.
    void collectEntries() {
        touchingNow.clear();
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            ColliderEntry* a = entryOf(m->getBody0());
            ColliderEntry* b = entryOf(m->getBody1());
            if (!a || !b || !a->enabled || !b->enabled) continue;
            for (int p = 0; p < m->getNumContacts(); ++p) {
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
        for (std::uint64_t key : touchingNow) {
            while (j < touching.size() && touching[j] < key) ++j;
            if (j < touching.size() && touching[j] == key) continue;
            ColliderEntry* a = colliders[static_cast<std::uint32_t>(key >> 32)].get();
            ColliderEntry* b = colliders[static_cast<std::uint32_t>(key)].get();
            pending.push_back({a->slot, b->slot, a->serial, b->serial, a->isTrigger || b->isTrigger});
        }
        touching.swap(touchingNow);
    }

    static void deliverTo(GameObject& to, Collider& other, bool trigger) {
        const auto& comps = to.components();
        for (std::size_t i = 0; i < comps.size(); ++i) {
            // A callback may switch the object off; its remaining components hear nothing more.
            if (!to.activeInHierarchy()) return;
            if (trigger) Lifecycle::triggerEnter(*comps[i], other);
            else Lifecycle::collisionEnter(*comps[i], other);
        }
    }

    void deliverEntries() {
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const Pending p = pending[i];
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

    // Where a ray (origin `o`, inverse direction `inv`) enters a box, if it does before `limit`.
    static bool slab(const btDbvtVolume& v, const btVector3& o, const btVector3& inv, float limit, float& enter) {
        float t0 = 0.0f, t1 = limit;
        for (int i = 0; i < 3; ++i) {
            float a = (v.Mins()[i] - o[i]) * inv[i];
            float b = (v.Maxs()[i] - o[i]) * inv[i];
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
    ColliderEntry* closestAlongRay(const btVector3& o, const btVector3& d, float& best, btVector3& normal) {
        btVector3 inv;
        for (int i = 0; i < 3; ++i) inv[i] = d[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / d[i];
        ColliderEntry* found = nullptr;
        for (const btDbvt& tree : broadphase.m_sets) {
            float enter;
            if (!tree.m_root || !slab(tree.m_root->volume, o, inv, best, enter)) continue;
            rayStack.clear();
            rayStack.push_back({tree.m_root, enter});
            while (!rayStack.empty()) {
                const NodeVisit v = rayStack.back();
                rayStack.pop_back();
                if (v.enter > best) continue;
                if (v.node->isleaf()) {
                    const auto* proxy = static_cast<const btBroadphaseProxy*>(v.node->data);
                    if ((proxy->m_collisionFilterGroup & kSolids) == 0 || (proxy->m_collisionFilterMask & kQuery) == 0) continue;
                    ColliderEntry* e = entryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
                    float t;
                    btVector3 n;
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

    // The query-visible colliders whose bounds meet a box.
    struct BoundsGather : btBroadphaseAabbCallback {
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

    // The mover's sweep: solids of other objects only, and only surfaces it moves into (one it
    // grazes or leaves does not stop it).
    struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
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
    struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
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

    void writeBackBodies() {
        for (auto& up : bodies) {
            Body* b = up.get();
            if (!b || !b->inWorld) continue;
            Rigidbody& rb = *b->rb;
            if (b->kinematic) {
                rb.velocity_ = glm::vec3(0.0f);
                rb.angularVelocity_ = glm::vec3(0.0f);
                continue;
            }
            rb.velocity_ = gl(b->body->getLinearVelocity());
            rb.angularVelocity_ = gl(b->body->getAngularVelocity());
            if (!b->body->isActive()) continue;
            const btTransform& tr = b->body->getWorldTransform();
            const glm::quat r = gl(tr.getRotation());
            Transform& t = rb.transform();
            t.setPosition(gl(tr.getOrigin()) - r * b->offset);
            t.setRotation(r);
            b->pose = t.localToWorld();
        }
    }
};

// ---------------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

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

void PhysicsWorld::enableCollider(Collider& c) {
    Impl& w = *impl_;
    Impl::ColliderEntry* e = Impl::entryOf(c);
    if (!e) {
        std::uint32_t slot;
        if (!w.freeColliders.empty()) {
            slot = w.freeColliders.back();
            w.freeColliders.pop_back();
        } else {
            slot = static_cast<std::uint32_t>(w.colliders.size());
            w.colliders.emplace_back();
        }
        auto made = std::make_unique<Impl::ColliderEntry>();
        e = made.get();
        e->collider = &c;
        e->slot = slot;
        e->serial = w.nextSerial++;
        e->object.setUserIndex(kTagCollider);
        e->object.setUserPointer(e);
        w.colliders[slot] = std::move(made);
        c.handle_ = e;
        w.syncCollider(*e, true);
        w.classify(*e);
        w.world.addCollisionObject(&e->object, 0, 0);
    }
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

void PhysicsWorld::enableBody(Rigidbody& rb) {
    Impl& w = *impl_;
    Impl::Body* b = Impl::bodyOf(rb);
    if (!b) {
        std::uint32_t slot;
        if (!w.freeBodies.empty()) {
            slot = w.freeBodies.back();
            w.freeBodies.pop_back();
        } else {
            slot = static_cast<std::uint32_t>(w.bodies.size());
            w.bodies.emplace_back();
        }
        auto made = std::make_unique<Impl::Body>();
        b = made.get();
        b->rb = &rb;
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &b->placeholder);
        b->body = std::make_unique<btRigidBody>(info);
        b->body->setUserIndex(kTagBody);
        b->body->setUserPointer(b);
        w.bodies[slot] = std::move(made);
        rb.handle_ = b;
    }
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

bool PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, RaycastHit& hit) {
    hit = RaycastHit{};
    const float len = glm::length(direction);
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

std::size_t PhysicsWorld::overlapSphere(glm::vec3 center, float radius, std::vector<Collider*>& out) {
    out.clear();
    if (!(radius > 0.0f) || !std::isfinite(radius)) return 0;
    Impl& w = *impl_;
    w.syncAll();
    const btVector3 c = bt(center);
    w.candidates.clear();
    Impl::BoundsGather gather(kSolids, w.candidates);
    w.broadphase.aabbTest(c - btVector3(radius, radius, radius), c + btVector3(radius, radius, radius), gather);
    // Each collider is one Bullet object, met once by the bounds walk: one entry per collider.
    for (const btCollisionObject* o : w.candidates) {
        Impl::ColliderEntry* e = Impl::entryOf(o);
        if (e && sphereTouches(c, radius, e->object.getWorldTransform(), e->shapeDesc)) out.push_back(e->collider);
    }
    return out.size();
}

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
    w.world.updateSingleAabb(&e->object);
    mover.flags_ = flags;
    return flags;
}

}  // namespace engine
