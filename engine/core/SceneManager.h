#pragma once
// Scenes by name or build index, loaded replacing the others or on top of them. A load or unload asked
// during a frame happens at the end of that frame, in the order asked; outside a frame it happens at
// once. A replacing load unloads every scene but the one of objects kept by dontDestroyOnLoad.
//
// Unloading a scene: it stops being live, every object is deactivated (its onDisables run), then every
// object is destroyed. Nothing can be created while a scene unloads.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene;
class GameObject;

enum class LoadMode { Single, Additive };

/// The progress of a load or unload; done once it has happened (or failed, with its error).
class AsyncOperation {
public:
    struct State {
        bool done = false;
        bool ok = false;
        std::string error;
        std::string sceneName;
    };
    AsyncOperation() : state_(std::make_shared<State>()) {}
    explicit AsyncOperation(std::shared_ptr<State> s) : state_(std::move(s)) {}
    bool isDone() const { return state_->done; }
    bool ok() const { return state_->ok; }
    const std::string& error() const { return state_->error; }
    const std::string& sceneName() const { return state_->sceneName; }

private:
    std::shared_ptr<State> state_;
};

/// Fills a new, not yet live scene with its objects; answers false with a message to refuse the load.
using SceneBuilder = std::function<bool(Scene& scene, std::string& error)>;

class SceneManager {
public:
    SceneManager();
    ~SceneManager();

    void setBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }
    const std::vector<std::string>& buildList() const { return buildList_; }
    /// Index of the name in the build list, or -1.
    int buildIndexOf(std::string_view name) const;

    /// A builder for one scene name (tests, generated scenes); takes precedence over the source.
    void registerScene(std::string name, SceneBuilder builder);
    /// Builds any scene by name (the level-data loader); used when no builder is registered.
    void setSource(std::function<bool(Scene&, const std::string& name, std::string& error)> source) {
        source_ = std::move(source);
    }

    AsyncOperation loadScene(std::string_view name, LoadMode mode = LoadMode::Single);
    AsyncOperation loadScene(int buildIndex, LoadMode mode = LoadMode::Single);
    AsyncOperation unloadSceneAsync(std::string_view name);

    /// The scene new objects go to; the last scene loaded replacing, or set explicitly.
    Scene* activeScene() const { return active_; }
    int activeSceneIndex() const;
    bool setActiveScene(Scene* s);
    std::size_t sceneCount() const { return scenes_.size(); }
    Scene* sceneAt(std::size_t i) const { return i < scenes_.size() ? scenes_[i].get() : nullptr; }
    Scene* getSceneByName(std::string_view name) const;
    /// Every loaded scene in search order: load order, then the scene of kept objects.
    template <class F> void forEachScene(F&& f) const {
        for (const auto& s : scenes_) f(*s);
        if (keep_) f(*keep_);
    }

    /// Keeps the object's root (and so the object) across replacing loads.
    void dontDestroyOnLoad(GameObject& object);
    Scene* keptScene() const { return keep_.get(); }

    /// A scene is being unloaded right now: nothing may be created.
    bool isUnloading() const { return unloadDepth_ > 0; }

    /// Unloads every scene, the kept one too (engine shutdown).
    void unloadAll();

    /// Runs the loads and unloads asked during the frame (called by the engine at the frame's end).
    void processRequests();

private:
    struct Request {
        enum Kind { Load, Unload } kind;
        std::string name;
        LoadMode mode;
        std::shared_ptr<AsyncOperation::State> state;
    };
    void perform(Request& r);
    void doLoad(Request& r);
    void doUnload(Scene& s);

    std::vector<std::string> buildList_;
    std::vector<std::pair<std::string, SceneBuilder>> builders_;
    std::function<bool(Scene&, const std::string&, std::string&)> source_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> keep_;
    Scene* active_ = nullptr;
    std::vector<Request> requests_;
    int unloadDepth_ = 0;
};

}  // namespace engine
