#pragma once
// The Bullet side of PhysicsWorld, shared by its source files and by nothing else: PhysicsWorld.cpp (the
// components' hooks and the step), PhysicsWorld_sync.cpp (poses, shapes and bodies taken over from the
// components), PhysicsWorld_contacts.cpp (entries), PhysicsWorld_queries.cpp (rays and overlaps) and
// PhysicsWorld_mover.cpp (the character sweep).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// Filter groups. Which pairs may ever touch is decided here, in the broadphase: two statics never
// meet, triggers meet only what moves, a Rigidbody's Bullet body meets solids but never its own
// colliders (they ride along with it), two navigation agents never meet (the crowd keeps them apart, and
// a packed crowd would otherwise pay for pairs that grow with its square), and queries see solids only.
constexpr int kStatic = 1 << 0;          // solid collider that only code moves
constexpr int kAgent = 1 << 1;           // solid collider of a character mover (no Rigidbody)
constexpr int kBodyProxy = 1 << 2;       // solid collider of an object with a Rigidbody
constexpr int kTriggerStatic = 1 << 3;
constexpr int kTriggerMoving = 1 << 4;
constexpr int kBody = 1 << 5;            // the Bullet body of a Rigidbody
constexpr int kQuery = 1 << 6;           // rays, overlaps and mover sweeps
constexpr int kNavAgent = 1 << 7;        // solid collider of a navigation agent (no Rigidbody or mover)
constexpr int kSolids = kStatic | kAgent | kNavAgent | kBodyProxy;
constexpr int kTriggers = kTriggerStatic | kTriggerMoving;

inline int maskOf(int group) {
    switch (group) {
        case kStatic: return kAgent | kNavAgent | kBodyProxy | kTriggerMoving | kBody | kQuery;
        case kAgent: return kSolids | kTriggers | kBody | kQuery;
        case kNavAgent: return (kSolids & ~kNavAgent) | kTriggers | kBody | kQuery;
        case kBodyProxy: return kSolids | kTriggers | kQuery;
        case kTriggerStatic: return kAgent | kNavAgent | kBodyProxy | kTriggerMoving;
        case kTriggerMoving: return kSolids | kTriggers;
        default: return 0;
    }
}

// Room in the pair cache taken at a scene's load, per collider of the world [pairs].
constexpr std::size_t kPairsPerCollider = 4;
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

inline btVector3 bt(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 gl(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion bt(glm::quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat gl(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

/// A drag share as Bullet takes it: within 0..1, a value that is not a number counts as none.
inline float unitShare(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

inline std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

// Bullet's tree broadphase, except that a navigation agent re-filed in the tree looks for new pairs among
// the statics and the few other things that move, never among the crowd: agents never pair with each
// other (see kNavAgent), and searching a packed crowd for its own members costs a thousand agents more
// than all the rest of the physics. What pairs with an agent is the same as in Bullet's own search.
// Borrows nothing; the world owns it (PhysicsWorld_broadphase.cpp).
class CrowdBroadphase : public btDbvtBroadphase {
public:
    CrowdBroadphase();
    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int group, int mask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax, btDispatcher* dispatcher) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    /// The proxy's filter group changed: an agent that stops being one joins the other movers.
    void groupChanged(btBroadphaseProxy* proxy);

private:
    static bool isAgent(const btDbvtProxy* p) { return p->m_collisionFilterGroup == kNavAgent; }
    static bool inDynamicSet(const btDbvtProxy* p) { return p->stage != STAGECOUNT; }
    void noteMover(btDbvtProxy* p);
    /// Every proxy of the dynamic tree that is not an agent (a few: what moved lately, the character,
    /// bodies in flight); rebuilt after each step's collide, which files the resting ones as fixed.
    std::vector<btDbvtProxy*> movers_;
    bool agentFiled_ = false;   ///< An agent was re-filed since the last step's collide.
};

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
        Collider::Shape localShape;             ///< The collider's shape fields then, before the scale.
        std::uint64_t syncedAt = 0;             ///< Transform::changeStamp() when last taken.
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
        std::uint64_t syncedAt = 0;             ///< Transform::changeStamp() when the pose was last taken.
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
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
    };

    struct Pending {
        std::uint32_t a, b;
        std::uint64_t serialA, serialB;
        bool trigger;
    };

    // Bullet's dispatcher and solver, with a way to take the room of their working lists ahead (their
    // lists only grow as contacts come, and keep what they grew to).
    struct Dispatcher : btCollisionDispatcher {
        using btCollisionDispatcher::btCollisionDispatcher;
        void reserveManifolds(int n) { m_manifoldsPtr.reserve(n); }
    };
    struct Solver : btSequentialImpulseConstraintSolver {
        /// Room for `bodies` solver bodies and `contacts` contact points, each with two friction directions.
        void reserve(int bodies, int contacts) {
            m_tmpSolverBodyPool.reserve(bodies);
            m_tmpSolverContactConstraintPool.reserve(contacts);
            m_tmpSolverContactFrictionConstraintPool.reserve(2 * contacts);
            m_orderTmpConstraintPool.reserve(2 * contacts);
            m_orderFrictionConstraintPool.reserve(2 * contacts);
        }
    };

    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher{&config};
    CrowdBroadphase broadphase;
    Solver solver;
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

    Impl();

    static ColliderEntry* entryOf(const Collider& c) { return static_cast<ColliderEntry*>(c.handle_); }
    static Body* bodyOf(const Rigidbody& rb) { return static_cast<Body*>(rb.handle_); }
    static ColliderEntry* entryOf(const btCollisionObject* o) {
        return o && o->getUserIndex() == kTagCollider ? static_cast<ColliderEntry*>(o->getUserPointer()) : nullptr;
    }

    static btTransform poseOf(const Transform& t, glm::vec3 localPoint) {
        return btTransform(bt(t.rotation()), bt(t.transformPoint(localPoint)));
    }

    // The same from the object's localToWorld, which has no shear: its columns are the scaled axes.
    static btTransform poseOf(const glm::mat4& m, const glm::vec3& scale, const Transform& t, glm::vec3 localPoint);
    static glm::vec3 scaleOf(const glm::mat4& m) {
        return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
    }

    /// Grows Bullet's pair cache to hold `pairs` pairs without reaching the heap.
    void reservePairs(std::size_t pairs);
    /// Room in the world's object list, the island search, the dispatcher and the solver for every
    /// collider and body made so far to be in play at once, each body touching a few others.
    void reserveSimulation();

    /// The Bullet side of a collider or body met for the first time, out of the world's filters.
    ColliderEntry& makeEntry(Collider& c);
    Body& makeBody(Rigidbody& rb);

    // Poses, shapes and bodies (PhysicsWorld_sync.cpp).
    /// Filter groups and Bullet flags from what the collider is now.
    void classify(ColliderEntry& e);
    void applyFilter(ColliderEntry& e);
    /// Brings one collider's shape and pose over from its component; `force` skips the comparisons.
    void syncCollider(ColliderEntry& e, bool force);
    Body* bodyFor(const ColliderEntry& e) const;
    /// Takes every pose and shape over from the transforms, unless nothing moved since the last look.
    void syncAll(bool force = false);
    /// The collider's shape fields or trigger flag differ from what its Bullet side was built from.
    static bool fieldsChanged(const ColliderEntry& e);
    void syncBodyPose(Body& b, bool force);
    /// The body's shape from the enabled solid colliders on its object, then its mass properties.
    void rebuildBody(Body& b);
    static int bodyMask(const Body& b);
    void applyBodyMass(Body& b);
    /// Reads the Rigidbody's settings into its body; true when the body must re-enter the world (it
    /// turned kinematic or back).
    bool configureBody(Body& b);
    bool bodySettingsChanged(const Body& b) const;
    void addBodyToWorld(Body& b);
    void removeBodyFromWorld(Body& b);
    /// Colliders of the object and its children go by what moves them; a Rigidbody came or went.
    void reclassifySubtree(const GameObject& root);
    void writeBackBodies();

    // Entries (PhysicsWorld_contacts.cpp).
    void forgetPairsOf(std::uint32_t slot);
    ColliderEntry* validEntry(std::uint32_t slot, std::uint64_t serial) const;
    /// The pairs touching now that were not at the last step.
    void collectEntries();
    static void deliverTo(GameObject& to, Collider& other, bool trigger);
    void deliverEntries();

    // Rays and overlaps (PhysicsWorld_queries.cpp).
    /// Where a ray (origin `o`, inverse direction `inv`) enters a box, if it does before `limit`.
    static bool slab(const btDbvtVolume& v, const btVector3& o, const btVector3& inv, float limit, float& enter);
    /// The closest solid along a ray.
    ColliderEntry* closestAlongRay(const btVector3& o, const btVector3& d, float& best, btVector3& normal);
    /// The query-visible colliders whose bounds meet a box.
    struct BoundsGather;

    // The character sweep (PhysicsWorld_mover.cpp).
    struct SweepCallback;
    struct PenetrationCallback;
};

}  // namespace engine
