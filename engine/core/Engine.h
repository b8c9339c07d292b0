#pragma once
// The engine: one per process at a time (the current one), owning the clocks, scenes, scheduler,
// routines, random generator, log and the systems of the modules above it (the asset registry, the
// platform adapters). `frame(dt)` runs one whole frame:
//
//   1. clocks advance (game time by dt x time scale); every system's beginFrame (input)
//   2. pending onStarts
//   3. 0..n physics steps at the fixed rate, each: fixedUpdate of all, then every system's fixedStep
//      (the physics step and its trigger and collision entries)
//   4. pending onStarts
//   5. update of all; every system's frameUpdate (navigation agents, animators)
//   6. due scheduled calls, then routines
//   7. lateUpdate of all; every system's lateFrame
//   8. the scene loads and unloads asked during the frame; objects destroyed during the frame go
//
// Rendering is the app's business after `frame` returns (`render`).
#include <memory>
#include <typeindex>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Time.h"

namespace engine {

class Component;
class GameObject;
class Scene;

/// A platform adapter's hooks into the frame. Systems are owned by the engine and live as long as it.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    /// Right after the clocks advance, before any behaviour runs (input takes its queued events here).
    virtual void beginFrame() {}
    virtual void fixedStep(float /*dt*/) {}
    virtual void frameUpdate(float /*dt*/) {}
    virtual void lateFrame() {}
    /// A scene has been built and the scenes it replaces are gone; its onLoads are about to run (the
    /// moment a level starts: what it reads from here on is the run's).
    virtual void sceneStarting(Scene& /*scene*/) {}
    /// A scene has been built and made live (its onLoads and onEnables have run).
    virtual void sceneLoaded(Scene& /*scene*/) {}
    /// A scene is about to be deactivated and destroyed.
    virtual void sceneUnloading(Scene& /*scene*/) {}
    virtual void render() {}
    /// The engine is ending: every scene is gone and every system still exists. A system that holds
    /// objects outside the scenes (prefab templates) lets them go here, while what they unregister
    /// from is still there.
    virtual void shutdown() {}
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static Engine* currentOrNull();

    Time& time() { return time_; }
    SceneManager& scenes() { return scenes_; }
    Scheduler& scheduler() { return scheduler_; }
    RoutineRunner& routines() { return routines_; }
    Random& random() { return random_; }
    Log& log() { return log_; }

    /// Runs one frame of `dt` seconds of real time.
    void frame(float dt);
    /// Asks every system to draw (the app calls it after frame).
    void render();
    bool inFrame() const { return inFrame_; }

    /// The system of type S, made on first use.
    template <class S> S& system() {
        for (auto& s : systems_) if (s.key == keyOf<S>()) return static_cast<S&>(*s.system);
        auto made = std::make_unique<S>();
        S& ref = *made;
        systems_.push_back({keyOf<S>(), std::move(made)});
        return ref;
    }
    template <class S> S* findSystem() const {
        for (auto& s : systems_) if (s.key == keyOf<S>()) return static_cast<S*>(s.system.get());
        return nullptr;
    }
    template <class F> void forEachSystem(F&& f) { for (std::size_t i = 0; i < systems_.size(); ++i) f(*systems_[i].system); }

    /// Components currently active and enabled.
    std::size_t liveCount() const { return liveCount_; }

private:
    friend class Component;
    friend class GameObject;
    friend class SceneManager;
    friend class Scene;

    enum class Phase { FixedUpdate, Update, LateUpdate };
    void runPendingStarts();
    void runPhase(Phase p);
    /// Brings the component's live state in line with its enabled flag and its object, running
    /// onLoad / onEnable / onDisable as needed.
    void refreshComponent(Component& c);
    void goLive(Component& c);
    void leaveLive(Component& c);
    void queueStart(Component& c);
    void forget(Component& c);
    void queueDestroy(GameObject& o);
    void destroyNow(GameObject& o);
    void processDestroys();
    void compactLive();

    Time time_;
    SceneManager scenes_;
    Scheduler scheduler_;
    RoutineRunner routines_;
    Random random_;
    Log log_;

    // One address per system type: the lookups behind every agent and query compare it, where comparing
    // type_index values compares mangled names on each miss.
    template <class S> static const void* keyOf() {
        static const char key = 0;
        return &key;
    }
    struct SystemSlot { const void* key; std::unique_ptr<EngineSystem> system; };
    std::vector<SystemSlot> systems_;

    std::vector<Component*> live_;        ///< Active and enabled components in the order they went live; holes are null.
    std::size_t liveCount_ = 0;
    std::vector<Component*> snapshot_;
    std::vector<Component*> pendingStarts_;
    std::vector<Component*> startBatch_;
    std::vector<GameObject*> pendingDestroy_;
    std::uint64_t phaseSerial_ = 1;
    bool inFrame_ = false;
    Engine* previous_ = nullptr;
};

}  // namespace engine
