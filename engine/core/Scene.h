#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
class Transform;

// A loaded scene: its name, build index and the root objects it owns, in order. While a scene is being
// built it is not live: its objects are inactive in the hierarchy until the load makes it live.
class Scene {
public:
    Scene(std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    /// Loaded and not unloading: its active objects run.
    bool isLive() const { return live_; }
    bool isUnloading() const { return unloading_; }

    std::size_t rootCount() const { return roots_.size(); }
    GameObject* root(std::size_t i) const { return i < roots_.size() ? roots_[i].get() : nullptr; }
    /// The first root object with this name, active or not.
    GameObject* findRoot(std::string_view name) const;

    /// A new object at the end of `parent`'s children, or of the scene's roots. In a live scene it is
    /// active at once. Null while the scene (or any scene) unloads.
    GameObject* createObject(std::string name, Transform* parent = nullptr);
    /// Takes ownership of a free object (one made outside any scene) as a new root.
    GameObject* adopt(std::unique_ptr<GameObject> object);

private:
    friend class SceneManager;
    friend class Transform;
    friend class GameObject;
    friend class Engine;

    std::unique_ptr<GameObject> detachRoot(GameObject& object);
    void insertRoot(std::unique_ptr<GameObject> object, std::size_t index);
    std::size_t rootIndex(const GameObject& object) const;

    std::string name_;
    int buildIndex_;
    bool live_ = false;
    bool unloading_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace engine
