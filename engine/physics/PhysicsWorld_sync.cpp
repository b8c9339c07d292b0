// Poses, shapes and bodies: what the world takes over from the components before a step or a query,
// and the body poses it writes back after a step.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

namespace {

// Scales read back from a turning object's matrix wobble in the last bits; that is no new shape.
bool sameShape(const Collider::Shape& a, const Collider::Shape& b) {
    if (a.kind != b.kind) return false;
    for (int i = 0; i < 3; ++i) {
        // The tolerance is relative to the larger extent: at 2.0 a difference up to 0.00002 still
        // counts as the same shape. Two zero extents match, since 0 > 0 is false.
        if (std::abs(a.halfExtents[i] - b.halfExtents[i]) > 1e-5f * std::max(a.halfExtents[i], b.halfExtents[i])) return false;
    }
    return true;
}

// Expects extents with the scale already applied. A sphere reads its radius from x alone; a kind
// outside the enum gives null.
std::unique_ptr<btCollisionShape> makeShape(const Collider::Shape& s) {
    const glm::vec3 h = s.halfExtents;
    switch (s.kind) {
        case Collider::Shape::Kind::Box: {
            auto box = std::make_unique<btBoxShape>(bt(h));
            // The margin may take at most half of the thinnest half extent, so a plate with a half
            // extent of 0.01 gets no more than 0.005 and keeps a core inside its margin.
            box->setMargin(std::min(kBoxMargin, 0.5f * std::min({h.x, h.y, h.z})));
            return box;
        }
        case Collider::Shape::Kind::Sphere:
            return std::make_unique<btSphereShape>(h.x);
        // x is the radius and y half the whole height, caps included: radius 0.5 and y 1.0 leave a
        // straight part of 1.0 and a total height of 2.0.
        case Collider::Shape::Kind::Capsule:
            // Bullet's capsule height is the straight part between the caps.
            return std::make_unique<btCapsuleShape>(h.x, 2.0f * (h.y - h.x));
    }
    return nullptr;
}

}  // namespace

// Gets the rotation by dividing the scale out of the matrix columns, because Bullet transforms
// carry no scale. The local point goes through the full matrix, so a collider's centre is scaled
// and turned with its object.
btTransform PhysicsWorld::Impl::poseOf(const glm::mat4& m, const glm::vec3& scale, const Transform& t, glm::vec3 localPoint) {
    const glm::vec3 origin(m * glm::vec4(localPoint, 1.0f));
    // An axis flattened to almost nothing would make the division below blow up, so the rotation
    // comes from the transform instead.
    if (scale.x < 1e-6f || scale.y < 1e-6f || scale.z < 1e-6f) return btTransform(bt(t.rotation()), bt(origin));
    const glm::mat3 r(glm::vec3(m[0]) / scale.x, glm::vec3(m[1]) / scale.y, glm::vec3(m[2]) / scale.z);
    // A mirroring scale leaves no rotation in the matrix; the transform still knows its own.
    if (glm::determinant(r) < 0.0f) return btTransform(bt(t.rotation()), bt(origin));
    return btTransform(bt(glm::normalize(glm::quat_cast(r))), bt(origin));
}

void PhysicsWorld::Impl::classify(ColliderEntry& e) {
    Collider& c = *e.collider;
    GameObject* mover = c.movingBody();
    e.owner = mover ? mover : &c.gameObject();
    e.isTrigger = c.isTrigger;
    int group;
    // The order decides: being a trigger outranks the kind of mover, and a Rigidbody outranks a
    // CharacterMover when the mover has both.
    if (c.isTrigger) group = mover ? kTriggerMoving : kTriggerStatic;
    else if (!mover) group = kStatic;
    else if (mover->getComponent<Rigidbody>()) group = kBodyProxy;
    else group = mover->getComponent<CharacterMover>() ? kAgent : kNavAgent;
    e.group = group;

    int flags = mover ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    e.object.setCollisionFlags(flags);
    // Sleeping objects are skipped by Bullet's bound updates; moving ones must stay awake so pairs
    // of two of them are still tested.
    e.object.forceActivationState(mover && e.enabled ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    applyFilter(e);
}

void PhysicsWorld::Impl::applyFilter(ColliderEntry& e) {
    btBroadphaseProxy* proxy = e.object.getBroadphaseHandle();
    // Without a proxy the object is not in the broadphase and has no filter to change.
    if (!proxy) return;
    // A disabled collider may keep its proxy; group 0 and mask 0 make it match nothing.
    const int group = e.enabled ? e.group : 0;
    const int mask = e.enabled ? maskOf(e.group) : 0;
    // An unchanged filter returns here, which keeps the cached pairs and their contacts.
    if (proxy->m_collisionFilterGroup == group && proxy->m_collisionFilterMask == mask) return;
    proxy->m_collisionFilterGroup = group;
    proxy->m_collisionFilterMask = mask;
    // Pairs already cached were accepted under the old filter, so they are dropped and have to be
    // found again under the new one.
    broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
    broadphase.groupChanged(proxy);
}

// Takes shape, trigger flag, pose and centre over from the component, and rebuilds the body the
// collider belongs to when one of its inputs changed. `force` makes a new shape even if the
// description is the same.
void PhysicsWorld::Impl::syncCollider(ColliderEntry& e, bool force) {
    Collider& c = *e.collider;
    const Transform& t = c.transform();
    e.syncedAt = Transform::changeStamp();
    const glm::mat4 m = t.localToWorld();
    const glm::vec3 scale = scaleOf(m);
    e.localShape = c.localShape();
    const Collider::Shape desc = c.shapeAtScale(scale);
    const bool reshaped = force || !e.shape || !sameShape(desc, e.shapeDesc);
    if (reshaped) {
        // The old shape has to live to the end of this block: the collision object, and perhaps
        // the body or its compound, point to it until setCollisionShape and rebuildBody have
        // swapped it out.
        std::unique_ptr<btCollisionShape> old = std::move(e.shape);
        e.shape = makeShape(desc);
        e.shapeDesc = desc;
        e.object.setCollisionShape(e.shape.get());
        if (e.object.getBroadphaseHandle()) {
            broadphase.getOverlappingPairCache()->cleanProxyFromPairs(e.object.getBroadphaseHandle(), &dispatcher);
        }
        if (e.body) rebuildBody(*e.body);
    }
    // A solid turned trigger still has e.body, which must lose the shape. A trigger turned solid
    // has none yet, so bodyFor looks it up on the object.
    if (c.isTrigger != e.isTrigger) {
        classify(e);
        // A trigger adds nothing to its body's shape; a solid does.
        if (Body* b = e.body ? e.body : bodyFor(e)) rebuildBody(*b);
    }
    // A new shape goes on even at the same pose, because its bounds must be refreshed.
    if (!reshaped && m == e.pose && c.center == e.center) return;
    const bool centerMoved = c.center != e.center;
    e.pose = m;
    e.center = c.center;
    e.object.setWorldTransform(poseOf(m, scale, t, c.center));
    if (e.object.getBroadphaseHandle()) world.updateSingleAabb(&e.object);
    // The centre sets the body's offset or the child's place in the compound, so moving it changes
    // the body as well.
    if (centerMoved && e.body) rebuildBody(*e.body);
}

PhysicsWorld::Impl::Body* PhysicsWorld::Impl::bodyFor(const ColliderEntry& e) const {
    Rigidbody* rb = e.collider->gameObject().getComponent<Rigidbody>();
    if (!rb) return nullptr;
    Body* b = bodyOf(*rb);
    return b && b->inWorld ? b : nullptr;
}

void PhysicsWorld::Impl::syncAll(bool force) {
    const std::uint64_t stamp = Transform::changeStamp();
    if (!force && stamp == syncedStamp) return;
    syncedStamp = stamp;
    // Only what moved, or whose shape fields changed, is taken over again: a crowd walking does not make
    // every wall and barrel re-read its pose at each query.
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        ColliderEntry* e = colliders[i].get();
        if (e && e->enabled && (force || e->collider->transform().poseStamp() > e->syncedAt || fieldsChanged(*e))) {
            // `force` here widens the choice of colliders but is not passed on, so shapes that
            // still match are kept.
            syncCollider(*e, false);
        }
    }
    // Bodies come after colliders: a rebuild above that changed a body's offset has already posed
    // and stamped it.
    for (auto& b : bodies) {
        if (b && b->inWorld && (force || b->rb->transform().poseStamp() > b->syncedAt)) syncBodyPose(*b, false);
    }
}

bool PhysicsWorld::Impl::fieldsChanged(const ColliderEntry& e) {
    const Collider& c = *e.collider;
    if (c.isTrigger != e.isTrigger || c.center != e.center) return true;
    // The shape before the scale, compared as given: the scale has not changed, or the pose check caught it.
    const Collider::Shape local = c.localShape();
    return local.kind != e.localShape.kind || local.halfExtents != e.localShape.halfExtents;
}

void PhysicsWorld::Impl::syncBodyPose(Body& b, bool force) {
    const Transform& t = b.rb->transform();
    b.syncedAt = Transform::changeStamp();
    const glm::mat4 m = t.localToWorld();
    // `force` is for rebuildBody, where the offset changed although the object's matrix did not.
    if (!force && m == b.pose) return;
    // Code moved the object: the body goes where the transform says, keeping its velocity.
    b.pose = m;
    const glm::quat r = t.rotation();
    // The body's origin lies at the offset, turned with the object. With the object at (5,0,0) and
    // offset (0,1,0) it is (5,1,0); after a quarter turn about z it is (4,0,0).
    const btTransform tr(bt(r), bt(t.position() + r * b.offset));
    b.body->setWorldTransform(tr);
    b.body->setInterpolationWorldTransform(tr);
    if (b.inWorld) {
        if (!b.kinematic) b.body->activate(true);
        world.updateSingleAabb(b.body.get());
    }
}

// Gathers the body's solids afresh from the collider list and derives shape, offset, mass and
// filter from them. Each enabled solid on the object must already have its shape.
void PhysicsWorld::Impl::rebuildBody(Body& b) {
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
            // Lets go of a collider that no longer belongs here, but leaves one that points to
            // another body alone.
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
    // A lone solid is used directly, with the body's origin moved to its centre. Several share the
    // compound, whose children carry their own centres, so the offset stays zero. With none, the
    // placeholder stands in.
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
    // Inertia is computed from the current collision shape, so this must follow setCollisionShape.
    applyBodyMass(b);
    if (b.inWorld) {
        btBroadphaseProxy* proxy = b.body->getBroadphaseHandle();
        // Gaining the first solid or losing the last one changes the mask, and cached pairs would
        // still follow the old one.
        proxy->m_collisionFilterMask = bodyMask(b);
        broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
        world.updateSingleAabb(b.body.get());
    }
}

int PhysicsWorld::Impl::bodyMask(const Body& b) {
    // A kinematic body looks for other bodies alone; a dynamic one without solids collides with
    // nothing.
    if (b.kinematic) return kBody;
    return b.hasSolid ? (kStatic | kAgent | kNavAgent | kBody) : 0;
}

void PhysicsWorld::Impl::applyBodyMass(Body& b) {
    if (b.kinematic) {
        // Bullet reads zero mass as infinite, so no force or contact moves the body.
        b.body->setMassProps(0.0f, btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        b.body->getCollisionShape()->calculateLocalInertia(b.mass, inertia);
        b.body->setMassProps(b.mass, inertia);
    }
    b.body->updateInertiaTensor();
}

// Copies the component's settings into the Bullet body. The broadphase mask is left as it was,
// though it depends on isKinematic; the result tells the caller when that flag flipped.
bool PhysicsWorld::Impl::configureBody(Body& b) {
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
    // Without this flag Bullet would put the world's gravity back on the body when it is added to
    // the world.
    b.body->setFlags(b.gravity ? bodyFlags : bodyFlags | BT_DISABLE_WORLD_GRAVITY);
    b.body->setGravity(b.gravity && !b.kinematic ? bt(gravity) : btVector3(0, 0, 0));
    b.body->setDamping(b.drag, b.angularDrag);
    applyBodyMass(b);
    return kinematicChanged;
}

bool PhysicsWorld::Impl::bodySettingsChanged(const Body& b) const {
    const Rigidbody& rb = *b.rb;
    // Compares the converted values that configureBody stored, not the raw fields: a mass of 0 is
    // simulated as 0.0001 and would otherwise look changed at each check.
    return rb.isKinematic != b.kinematic || rb.effectiveMass() != b.mass || rb.useGravity != b.gravity ||
           unitShare(rb.drag) != b.drag || unitShare(rb.angularDrag) != b.angularDrag;
}

void PhysicsWorld::Impl::addBodyToWorld(Body& b) {
    // The mask depends on hasSolid, so rebuildBody should have run before the body is added.
    world.addRigidBody(b.body.get(), kBody, bodyMask(b));
    b.inWorld = true;
}

void PhysicsWorld::Impl::removeBodyFromWorld(Body& b) {
    // The Bullet body itself is kept and can be added again later.
    world.removeRigidBody(b.body.get());
    b.inWorld = false;
}

// A collider's owner, group and flags depend on its mover, so a change at the root can alter them
// further down.
void PhysicsWorld::Impl::reclassifySubtree(const GameObject& root) {
    for (auto& up : colliders) {
        ColliderEntry* e = up.get();
        if (e && e->collider->transform().isChildOf(root.transform())) classify(*e);
    }
}

void PhysicsWorld::Impl::writeBackBodies() {
    for (auto& up : bodies) {
        Body* b = up.get();
        if (!b || !b->inWorld) continue;
        Rigidbody& rb = *b->rb;
        if (b->kinematic) {
            // The transform drives a kinematic body, so its pose is not written back and its
            // velocity reads zero.
            rb.velocity_ = glm::vec3(0.0f);
            rb.angularVelocity_ = glm::vec3(0.0f);
            continue;
        }
        rb.velocity_ = gl(b->body->getLinearVelocity());
        rb.angularVelocity_ = gl(b->body->getAngularVelocity());
        // A sleeping body has not moved; leaving its transform alone avoids needless pose changes.
        // Its velocity was already copied above.
        if (!b->body->isActive()) continue;
        const btTransform& tr = b->body->getWorldTransform();
        const glm::quat r = gl(tr.getRotation());
        Transform& t = rb.transform();
        // Undoes the offset added in syncBodyPose: a body at (4,0,0), a quarter turn about z and
        // offset (0,1,0) give the object (5,0,0).
        t.setPosition(gl(tr.getOrigin()) - r * b->offset);
        t.setRotation(r);
        // Remembering the written matrix lets the next syncBodyPose see that nothing else moved
        // the object, so it does not reset or wake the body.
        b->pose = t.localToWorld();
    }
}

}  // namespace engine
