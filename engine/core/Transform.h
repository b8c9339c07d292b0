#pragma once
// A scene object's place: local position, rotation and scale relative to its parent, and the ordered
// children it owns. World space has y up; forward is local +z, right is local +x. Euler angles are
// degrees, applied z, then x, then y (roll, pitch, yaw).
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    glm::vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(glm::vec3 p);
    glm::quat localRotation() const { return localRotation_; }
    void setLocalRotation(glm::quat q);
    glm::vec3 localScale() const { return localScale_; }
    void setLocalScale(glm::vec3 s);
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(glm::vec3 degrees);

    glm::vec3 position() const;
    void setPosition(glm::vec3 world);
    glm::quat rotation() const;
    void setRotation(glm::quat world);
    glm::vec3 eulerAngles() const;
    void setEulerAngles(glm::vec3 degrees);
    /// Scale along the object's own axes, the parents' scales included (no shear).
    glm::vec3 lossyScale() const;

    glm::vec3 forward() const;   ///< World direction of local +z.
    glm::vec3 right() const;     ///< World direction of local +x.
    glm::vec3 up() const;        ///< World direction of local +y.
    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const;
    glm::vec3 transformPoint(glm::vec3 local) const;
    glm::vec3 inverseTransformPoint(glm::vec3 world) const;

    /// Turns forward to the point; keeps the rotation when the point is where the object stands.
    void lookAt(glm::vec3 worldPoint, glm::vec3 worldUp = {0.0f, 1.0f, 0.0f});
    void translate(glm::vec3 worldDelta) { setPosition(position() + worldDelta); }

    Transform* parent() const { return parent_; }
    /// Moves the object under `p` (null: to the root of its scene) at the end of its children; nothing
    /// changes when `p` is already its parent. With `keepWorldPose` the world pose stays; otherwise the
    /// local values stay.
    void setParent(Transform* p, bool keepWorldPose = true);
    Transform& root();
    /// Takes ownership of a free object (one in no scene and under no parent) as the last child. In a
    /// live scene its onLoad / onEnable run at once when it is active.
    Transform& appendChild(std::unique_ptr<GameObject> child);
    bool isChildOf(const Transform& ancestor) const;

    std::size_t childCount() const { return children_.size(); }
    /// Room for `n` children, so that objects moved under this one later (a marker that visits buttons)
    /// take nothing from the heap.
    void reserveChildren(std::size_t n) { children_.reserve(n); }
    Transform* child(std::size_t i) const;
    /// A descendant by slash-separated names ("Arm/Hand"); each step takes the first child so named.
    Transform* find(std::string_view path) const;

    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling();

    /// A counter raised by every change of any transform's pose or parent; adapters that mirror poses
    /// (physics) compare it to skip work when nothing moved.
    static std::uint64_t changeStamp() { return stamp_; }
    /// The value `changeStamp()` took at the last change of this transform's world pose: its own pose or
    /// parent, or a parent's. Greater than a stamp read earlier exactly when the world pose may differ.
    std::uint64_t poseStamp() const {
        std::uint64_t s = changedAt_;
        for (const Transform* t = parent_; t; t = t->parent_) s = t->changedAt_ > s ? t->changedAt_ : s;
        return s;
    }

    static glm::quat fromEuler(glm::vec3 degrees);
    static glm::vec3 toEuler(glm::quat q);

private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    void touch() { changedAt_ = ++stamp_; }

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;  ///< Owned, in order.
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    std::uint64_t changedAt_ = 0;   ///< `stamp_` at this transform's last change of its own.
    // The world matrix as last worked out, and the pose stamp it was worked out at: a crowd's queries ask
    // for the same poses many times a frame, and a deep hierarchy costs a product per level.
    mutable glm::mat4 world_{1.0f};
    mutable std::uint64_t worldAt_ = kNeverWorked;
    mutable glm::mat4 inverseWorld_{1.0f};   ///< Its inverse, for poses set in world space under a parent.
    mutable std::uint64_t inverseAt_ = kNeverWorked;
    static constexpr std::uint64_t kNeverWorked = ~std::uint64_t{0};

    static inline thread_local std::uint64_t stamp_ = 1;   // per thread, like the engine
};

}  // namespace engine
