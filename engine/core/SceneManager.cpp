/*
 * Carries out scene loads and unloads, and owns both the loaded scenes and a separate scene of
 * kept objects. A call becomes a request whose state is shared with the caller's AsyncOperation;
 * it waits in requests_ while the engine is in a frame and otherwise runs at once. Both ways lead
 * to perform, which hands over to doLoad or doUnload and then marks the state done, whether or not
 * it succeeded.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

// The kept scene is live from the start and stays out of scenes_, so name lookups, sceneCount and
// replacing loads pass it by.
SceneManager::SceneManager() : keep_(std::make_unique<Scene>("DontDestroyOnLoad", -1)) { keep_->live_ = true; }

// Defaulted here because unique_ptr<Scene> needs the complete Scene to delete it, and the header
// only declares the class.
SceneManager::~SceneManager() = default;

int SceneManager::buildIndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < buildList_.size(); ++i) if (buildList_[i] == name) return static_cast<int>(i);
    return -1;
}

void SceneManager::registerScene(std::string name, SceneBuilder builder) {
    for (auto& [n, b] : builders_) {
        if (n == name) { b = std::move(builder); return; }
    }
    builders_.emplace_back(std::move(name), std::move(builder));
}

int SceneManager::activeSceneIndex() const { return active_ ? active_->buildIndex() : -1; }

bool SceneManager::setActiveScene(Scene* s) {
    for (auto& own : scenes_) {
        // Only a scene held in scenes_ is accepted, so null and the kept scene are refused and
        // active_ stays as it was.
        if (own.get() == s) { active_ = s; return true; }
    }
    return false;
}

Scene* SceneManager::getSceneByName(std::string_view name) const {
    for (auto& s : scenes_) if (s->name() == name) return s.get();
    return nullptr;
}

AsyncOperation SceneManager::loadScene(std::string_view name, LoadMode mode) {
    Request r{Request::Load, std::string(name), mode, std::make_shared<AsyncOperation::State>()};
    r.state->sceneName = r.name;
    AsyncOperation op(r.state);
    Engine* e = Engine::currentOrNull();
    if (e && e->inFrame()) requests_.push_back(std::move(r));
    else perform(r);
    return op;
}

AsyncOperation SceneManager::loadScene(int buildIndex, LoadMode mode) {
    if (buildIndex < 0 || static_cast<std::size_t>(buildIndex) >= buildList_.size()) {
        auto state = std::make_shared<AsyncOperation::State>();
        state->done = true;
        state->error = "no scene at build index " + std::to_string(buildIndex);
        Log::get().error(state->error);
        return AsyncOperation(state);
    }
    return loadScene(buildList_[static_cast<std::size_t>(buildIndex)], mode);
}

AsyncOperation SceneManager::unloadSceneAsync(std::string_view name) {
    Request r{Request::Unload, std::string(name), LoadMode::Additive, std::make_shared<AsyncOperation::State>()};
    r.state->sceneName = r.name;
    AsyncOperation op(r.state);
    Engine* e = Engine::currentOrNull();
    if (e && e->inFrame()) requests_.push_back(std::move(r));
    else perform(r);
    return op;
}

void SceneManager::processRequests() {
    // Requests made while these run (a load from an onEnable) join the end of the list.
    for (std::size_t i = 0; i < requests_.size(); ++i) {
        // Moved out before it runs: a request queued meanwhile may reallocate requests_, which
        // would leave a reference into it dangling.
        Request r = std::move(requests_[i]);
        perform(r);
    }
    requests_.clear();
}

void SceneManager::perform(Request& r) {
    if (r.kind == Request::Load) {
        doLoad(r);
    } else {
        Scene* s = getSceneByName(r.name);
        if (!s) {
            r.state->error = "no loaded scene named " + r.name;
            Log::get().error(r.state->error);
        } else {
            doUnload(*s);
            r.state->ok = true;
        }
    }
    r.state->done = true;
}

void SceneManager::doLoad(Request& r) {
    auto scene = std::make_unique<Scene>(r.name, buildIndexOf(r.name));
    std::string error;
    bool built = false;
    auto b = std::find_if(builders_.begin(), builders_.end(), [&](const auto& p) { return p.first == r.name; });
    // A registered builder that fails is final; source_ is asked only when no builder has the
    // name.
    if (b != builders_.end()) built = b->second(*scene, error);
    else if (source_) built = source_(*scene, r.name, error);
    else error = "no scene named " + r.name;
    if (!built) {
        r.state->error = error.empty() ? "scene " + r.name + " could not be built" : error;
        Log::get().error("load of scene " + r.name + " refused: " + r.state->error);
        return;
    }
    // The new scene is built before the old ones go, so a refused load leaves the game as it was.
    if (r.mode == LoadMode::Single) {
        while (!scenes_.empty()) doUnload(*scenes_.front());
    }
    Scene* raw = scene.get();
    scenes_.push_back(std::move(scene));
    // An additive load becomes active only when no scene is: with A active, adding B leaves A
    // active.
    if (r.mode == LoadMode::Single || !active_) active_ = raw;
    if (Engine* e = Engine::currentOrNull()) e->forEachSystem([&](EngineSystem& s) { s.sceneStarting(*raw); });
    raw->live_ = true;
    for (std::size_t i = 0; i < raw->rootCount(); ++i) raw->root(i)->refreshHierarchy(true);
    if (Engine* e = Engine::currentOrNull()) e->forEachSystem([&](EngineSystem& s) { s.sceneLoaded(*raw); });
    r.state->ok = true;
}

void SceneManager::doUnload(Scene& s) {
    // A depth rather than a flag, so isUnloading() stays true until the outermost of nested
    // unloads ends.
    ++unloadDepth_;
    s.unloading_ = true;
    Engine* e = Engine::currentOrNull();
    if (e) e->forEachSystem([&](EngineSystem& sys) { sys.sceneUnloading(s); });
    s.live_ = false;
    for (std::size_t i = 0; i < s.rootCount(); ++i) s.root(i)->refreshHierarchy(false);
    if (e) {
        while (s.rootCount() > 0) e->destroyNow(*s.root(s.rootCount() - 1));
    }
    // The kept scene is not in scenes_, so when unloadAll passes it nothing is found and the Scene
    // object itself survives.
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](const auto& p) { return p.get() == &s; });
    std::unique_ptr<Scene> gone;
    if (it != scenes_.end()) {
        gone = std::move(*it);
        scenes_.erase(it);
    }
    // With A, B and C loaded in that order and B active, unloading B makes C active.
    if (active_ == &s) active_ = scenes_.empty() ? nullptr : scenes_.back().get();
    // Deleted once scenes_ and active_ have let go of it, but before the depth drops, so its
    // destruction still counts as unloading.
    gone.reset();
    --unloadDepth_;
}

void SceneManager::unloadAll() {
    requests_.clear();
    while (!scenes_.empty()) doUnload(*scenes_.front());
    doUnload(*keep_);
    keep_->unloading_ = false;
    keep_->live_ = true;
}

void SceneManager::dontDestroyOnLoad(GameObject& object) {
    GameObject& root = object.transform().root().gameObject();
    Scene* from = root.scene();
    if (!from || from == keep_.get()) return;
    // Ownership of the whole tree passes from the old scene to the end of the kept scene's roots.
    std::unique_ptr<GameObject> owned = from->detachRoot(root);
    if (owned) keep_->insertRoot(std::move(owned), keep_->rootCount());
}

}  // namespace engine
