/*
 * Works out world poses from local ones and edits the tree of owned children. Only local values
 * are authoritative: world getters combine them up the parent chain, and world setters convert
 * back through the parent. Each change calls `touch`, which raises the shared stamp; the cached
 * matrices are compared with `poseStamp`, so a change in an ancestor also outdates its descendants
 * without visiting them. Changes of parent move the owning pointer between lists, then update the
 * scene, the stamp and the active state.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.0f;

// Brings an angle into [0, 360). `fmod` keeps the sign, so -90 becomes 270; a value within 1e-4 of
// 360 becomes 0, so rounding noise just below zero does not read as almost a full turn.
float wrapDegrees(float d) {
    float r = std::fmod(d, 360.0f);
    if (r < 0.0f) r += 360.0f;
    if (r >= 360.0f - 1e-4f) r = 0.0f;
    return r;
}
}  // namespace

glm::quat Transform::fromEuler(glm::vec3 d) {
    const glm::quat qy = glm::angleAxis(d.y * kDeg, glm::vec3(0, 1, 0));
    const glm::quat qx = glm::angleAxis(d.x * kDeg, glm::vec3(1, 0, 0));
    const glm::quat qz = glm::angleAxis(d.z * kDeg, glm::vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

glm::vec3 Transform::toEuler(glm::quat q) {
    // R = Ry * Rx * Rz; with R(row, col) = m[col][row]: R(1,2) = -sin x, R(0,2)/R(2,2) give y, R(1,0)/R(1,1) give z.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // Rounding can push the entry slightly past 1, where `asin` would give NaN.
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down, y and z turn about the same axis and only their combination
        // is known: z is set to 0 and y takes the whole turn.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {wrapDegrees(x / kDeg), wrapDegrees(y / kDeg), wrapDegrees(z / kDeg)};
}

void Transform::setLocalPosition(glm::vec3 p) { localPosition_ = p; touch(); }
void Transform::setLocalRotation(glm::quat q) { localRotation_ = glm::normalize(q); touch(); }
void Transform::setLocalScale(glm::vec3 s) { localScale_ = s; touch(); }
glm::vec3 Transform::localEulerAngles() const { return toEuler(localRotation_); }
void Transform::setLocalEulerAngles(glm::vec3 d) { setLocalRotation(fromEuler(d)); }

glm::mat4 Transform::localToWorld() const {
    // Every change of a pose, its own or an ancestor's, raises the pose stamp, so a matching stamp means
    // the same product as before.
    const std::uint64_t at = poseStamp();
    if (at == worldAt_) return world_;
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                            glm::scale(glm::mat4(1.0f), localScale_);
    // The parent answers from its own cache when it can, so a change low in the tree costs one
    // product here.
    world_ = parent_ ? parent_->localToWorld() * local : local;
    worldAt_ = at;
    return world_;
}

glm::mat4 Transform::worldToLocal() const {
    const std::uint64_t at = poseStamp();
    // Has its own stamp, so the inverse is worked out only when asked for, and once per change of
    // pose.
    if (at == inverseAt_) return inverseWorld_;
    inverseWorld_ = glm::inverse(localToWorld());
    inverseAt_ = at;
    return inverseWorld_;
}

glm::vec3 Transform::position() const {
    // The object's own rotation and scale do not move its origin, so the parent's matrix is
    // enough.
    return parent_ ? glm::vec3(parent_->localToWorld() * glm::vec4(localPosition_, 1.0f)) : localPosition_;
}

void Transform::setPosition(glm::vec3 world) {
    localPosition_ = parent_ ? glm::vec3(parent_->worldToLocal() * glm::vec4(world, 1.0f)) : world;
    touch();
}

glm::quat Transform::rotation() const {
    return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

void Transform::setRotation(glm::quat world) {
    world = glm::normalize(world);
    // World rotation is parent times local, so the parent's inverse goes on the left.
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world;
    touch();
}

glm::vec3 Transform::eulerAngles() const { return toEuler(rotation()); }
void Transform::setEulerAngles(glm::vec3 d) { setRotation(fromEuler(d)); }

glm::vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }
glm::vec3 Transform::transformPoint(glm::vec3 p) const { return glm::vec3(localToWorld() * glm::vec4(p, 1.0f)); }
glm::vec3 Transform::inverseTransformPoint(glm::vec3 p) const { return glm::vec3(worldToLocal() * glm::vec4(p, 1.0f)); }

void Transform::lookAt(glm::vec3 point, glm::vec3 worldUp) {
    glm::vec3 dir = point - position();
    // Compares the squared distance: points nearer than about 1e-6 units give no usable direction.
    if (glm::dot(dir, dir) < 1e-12f) return;
    dir = glm::normalize(dir);
    glm::vec3 upv = worldUp;
    // An up vector parallel to the direction leaves the roll undefined; with the default up,
    // looking straight up or down uses +z instead.
    if (std::abs(glm::dot(dir, glm::normalize(upv))) > 0.9999f) upv = glm::vec3(0, 0, 1);
    // quatLookAtLH makes +z face `dir`, which is this engine's forward.
    setRotation(glm::quatLookAtLH(dir, upv));
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

Transform& Transform::appendChild(std::unique_ptr<GameObject> child) {
    GameObject* raw = child.get();
    // The parent link, ownership and scene are set before `refreshHierarchy`, which may run the
    // child's hooks and should find it in place.
    raw->transform_.parent_ = this;
    children_.push_back(std::move(child));
    raw->setSceneRecursive(owner_->scene());
    raw->transform_.touch();
    raw->refreshHierarchy(raw->parentChainActive());
    return raw->transform_;
}

// A transform counts as its own child, which lets `setParent` refuse both itself and its
// descendants with one test.
bool Transform::isChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_) if (t == &ancestor) return true;
    return false;
}

Transform* Transform::child(std::size_t i) const {
    return i < children_.size() ? &children_[i]->transform() : nullptr;
}

// For "Arm/Hand" the first pass finds "Arm" and leaves "Hand" for the second. An empty path gives
// this transform, and a trailing slash is ignored.
Transform* Transform::find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const auto& c : t->children_) {
            if (c->name() == step) { next = &c->transform(); break; }
        }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

// For a root this is its place among the scene's roots; a root in no scene gives 0.
int Transform::siblingIndex() const {
    if (parent_) {
        for (std::size_t i = 0; i < parent_->children_.size(); ++i)
            if (parent_->children_[i].get() == owner_) return static_cast<int>(i);
        return -1;
    }
    Scene* s = owner_->scene();
    return s ? static_cast<int>(s->rootIndex(*owner_)) : 0;
}

void Transform::setSiblingIndex(int index) {
    std::vector<std::unique_ptr<GameObject>>* list = nullptr;
    if (parent_) list = &parent_->children_;
    else if (Scene* s = owner_->scene()) list = &s->roots_;
    if (!list) return;
    auto it = std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == owner_; });
    if (it == list->end()) return;
    const std::size_t from = static_cast<std::size_t>(it - list->begin());
    // Out-of-range indices go to the nearest end. In A B C D, moving A to index 2 gives B C A D:
    // `index` is the place after the move.
    std::size_t to = index < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(index), list->size() - 1);
    if (from == to) return;
    // Rotating keeps the other children in their order without freeing or allocating.
    if (from < to) std::rotate(list->begin() + from, list->begin() + from + 1, list->begin() + to + 1);
    else std::rotate(list->begin() + to, list->begin() + from, list->begin() + from + 1);
    touch();
}

// Relies on `setSiblingIndex` limiting the index to the last place.
void Transform::setAsLastSibling() { setSiblingIndex(1 << 30); }

void Transform::setParent(Transform* p, bool keepWorldPose) {
    if (p == parent_) return;  // already there: its place among the children stays
    if (p && p->isChildOf(*this)) return;  // a cycle would orphan the subtree
    // The world pose has to be read before `parent_` changes, as it is worked out through the old
    // parent.
    const glm::vec3 worldPos = position();
    const glm::quat worldRot = rotation();
    const glm::vec3 worldScale = lossyScale();

    std::unique_ptr<GameObject> self;
    if (parent_) {
        auto& list = parent_->children_;
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == owner_; });
        // Ownership is held here between the two lists; erasing the entry without this move would
        // destroy the object.
        self = std::move(*it);
        list.erase(it);
    } else if (Scene* s = owner_->scene()) {
        self = s->detachRoot(*owner_);
    }
    if (!self) return;  // a free object (a prefab template) has no owner to move it from

    parent_ = p;
    if (p) {
        p->children_.push_back(std::move(self));
        owner_->setSceneRecursive(p->owner_->scene());
    } else {
        Scene* s = owner_->scene();
        s->insertRoot(std::move(self), s->roots_.size());
    }
    if (keepWorldPose) {
        setPosition(worldPos);
        setRotation(worldRot);
        const glm::vec3 ps = p ? p->lossyScale() : glm::vec3(1.0f);
        // A world scale of 2 under a parent scale of 4 gives a local 0.5. An axis the parent
        // scales to 0 gets 0 rather than a division by zero.
        localScale_ = glm::vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                                ps.z != 0 ? worldScale.z / ps.z : 0);
    }
    touch();
    // Comes last, once links, scene and pose are settled, because the new parents may change
    // whether the object is active.
    owner_->refreshHierarchy(owner_->parentChainActive());
}

}  // namespace engine
