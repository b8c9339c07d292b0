#pragma once
// A scene object: a name, a tag, an active flag, a transform with ordered children, and components.
// Its scene (or its parent) owns it. Objects outside any loaded scene (prefab templates) are never
// active in the hierarchy and never receive lifecycle calls.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"

namespace engine {

class Component;
class Scene;
struct TypeInfo;

class GameObject : public RefTarget {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string_view n) { name_.assign(n.data(), n.size()); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string_view t) { tag_.assign(t.data(), t.size()); }
    bool compareTag(std::string_view t) const { return tag_ == t; }

    bool activeSelf() const { return active_; }
    /// The object and all its parents are active, and it is in a loaded scene.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Runs onEnable / onDisable at once for every component whose state changes, children included.
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    template <class T> T& addComponent() { return static_cast<T&>(addComponent(typeOf<T>())); }
    /// Adds a component of a reflected type; on an active object its onLoad and onEnable run at once.
    Component& addComponent(const TypeInfo& type);
    template <class T> T* getComponent() const;
    /// The first component whose type is `typeName` or derives from it.
    Component* getComponent(std::string_view typeName) const;
    Component* getComponent(const TypeInfo& type) const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Slash-separated names from the scene root ("Character/BulletSpawn").
    std::string path() const;

    /// The first active object with this name, in scene order over every loaded scene; null when none.
    static GameObject* find(std::string_view name);
    /// The first active object with this tag, in scene order over every loaded scene; null when none.
    static GameObject* findWithTag(std::string_view tag);
    /// Every active object with this tag, in scene order.
    static std::vector<GameObject*> findAllWithTag(std::string_view tag);

    /// Deep-copies `original` with its components and children; references inside the copy point into
    /// the copy. The copy goes under `parent` (or to the root of the active scene) at the given world
    /// pose, and its onLoad / onEnable run at once when it is active. Null while a scene unloads.
    static GameObject* instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation,
                                   Transform* parent = nullptr);
    /// The same, at the original's world pose.
    static GameObject* instantiate(const GameObject& original, Transform* parent = nullptr);

    /// Removes the object and its children at the end of the frame (at once outside a frame).
    static void destroy(GameObject* object);
    bool destroyPending() const { return destroyPending_; }

private:
    friend class Transform;
    friend class Scene;
    friend class SceneManager;
    friend class Engine;
    friend class Component;

    /// Recomputes activeInHierarchy for this subtree and runs the lifecycle moments that change.
    void refreshHierarchy(bool parentActive);
    bool parentChainActive() const;
    void setSceneRecursive(Scene* s);

    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    Scene* scene_ = nullptr;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* GameObject::getComponent() const {
    for (const auto& c : components_) {
        if (T* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (includeInactive || activeInHierarchy_) {
        if (T* t = getComponent<T>()) return t;
    }
    for (std::size_t i = 0; i < transform_.childCount(); ++i) {
        if (T* t = transform_.child(i)->gameObject().getComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
T* Component::getComponent() const { return gameObject_->getComponent<T>(); }

}  // namespace engine
