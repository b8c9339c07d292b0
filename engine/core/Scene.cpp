/*
 * Owns a scene's root objects and passes ownership in and out. createObject and adopt link the
 * object to its parent and scene first and call refreshHierarchy last, so activation sees it in
 * place. detachRoot and insertRoot move a root between scenes without that refresh.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

Scene::Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() { roots_.clear(); }

GameObject* Scene::findRoot(std::string_view name) const {
    for (const auto& r : roots_) if (r->name() == name) return r.get();
    return nullptr;
}

GameObject* Scene::createObject(std::string name, Transform* parent) {
    Engine* e = Engine::currentOrNull();
    if ((e && e->scenes().isUnloading()) || unloading_) {
        Log::get().warning("not creating " + name + ": a scene is unloading");
        return nullptr;
    }
    auto object = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = object.get();
    if (parent) {
        raw->transform_.parent_ = parent;
        parent->children_.push_back(std::move(object));
        // The scene comes from the parent, so under a parent in another scene the object joins
        // that one, not this.
        raw->setSceneRecursive(parent->gameObject().scene());
    } else {
        raw->setSceneRecursive(this);
        roots_.push_back(std::move(object));
    }
    raw->refreshHierarchy(raw->parentChainActive());
    return raw;
}

GameObject* Scene::adopt(std::unique_ptr<GameObject> object) {
    GameObject* raw = object.get();
    raw->transform_.parent_ = nullptr;
    raw->transform_.touch();   // its world pose is now its local one
    raw->setSceneRecursive(this);
    roots_.push_back(std::move(object));
    raw->refreshHierarchy(raw->parentChainActive());
    return raw;
}

// Returns null when the object is not a root here, for instance a child; otherwise the remaining
// roots keep their order.
std::unique_ptr<GameObject> Scene::detachRoot(GameObject& object) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](const auto& r) { return r.get() == &object; });
    if (it == roots_.end()) return nullptr;
    std::unique_ptr<GameObject> out = std::move(*it);
    roots_.erase(it);
    return out;
}

void Scene::insertRoot(std::unique_ptr<GameObject> object, std::size_t index) {
    object->setSceneRecursive(this);
    // An index past the end appends: 9 with three roots becomes 3.
    index = std::min(index, roots_.size());
    roots_.insert(roots_.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
}

std::size_t Scene::rootIndex(const GameObject& object) const {
    for (std::size_t i = 0; i < roots_.size(); ++i) if (roots_[i].get() == &object) return i;
    // The count stands for not found, which insertRoot would take as append.
    return roots_.size();
}

}  // namespace engine
