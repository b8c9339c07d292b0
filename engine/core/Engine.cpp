/*
 * Moves components in and out of the live list and drives them through each frame.
 * `refreshComponent` decides when a component goes live, which enters it in `live_` and, until it
 * has started, in the pending starts; `frame` then runs the starts and walks a snapshot of `live_`
 * for each phase. Callbacks may switch or destroy components in mid-walk, so the component lists
 * are walked by index and a departing entry becomes null instead of being erased.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Behaviour.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {
// Per thread: engines on different threads (replays verified side by side) never see each other.
thread_local Engine* g_current = nullptr;
}

// Engines nest on a thread: the newest becomes current and its destructor puts the previous one
// back, so they must end in reverse order of creation, on the thread that made them.
Engine::Engine() {
    previous_ = g_current;
    g_current = this;
    live_.reserve(1024);
    snapshot_.reserve(1024);
    pendingStarts_.reserve(256);
    startBatch_.reserve(256);
    pendingDestroy_.reserve(64);
    scheduler_.reserve(256);
}

Engine::~Engine() {
    // Objects go first, while the scheduler, routines and systems they unregister from still exist.
    scenes_.unloadAll();
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i].system->shutdown();
    routines_.stopAll();
    systems_.clear();
    g_current = previous_;
}

Engine& Engine::current() {
    if (!g_current) throw std::logic_error("no engine exists");
    return *g_current;
}

Engine* Engine::currentOrNull() { return g_current; }

void Engine::refreshComponent(Component& c) {
    const bool shouldLive = c.enabled_ && c.gameObject_ && c.gameObject_->activeInHierarchy();
    if (shouldLive == c.live_) return;
    if (shouldLive) {
        if (!c.loaded_) {
            // Set before the call, so that a refresh triggered from within onLoad cannot run
            // onLoad again. Such a nested refresh may also take the component live itself, which
            // the `live_` test below catches.
            c.loaded_ = true;
            c.onLoad();
            // onLoad may have switched the object or the component off again.
            if (!(c.enabled_ && c.gameObject_->activeInHierarchy()) || c.live_) return;
        }
        // Live before onEnable runs, so that a component switching itself off in there is seen as
        // live and gets its onDisable.
        goLive(c);
        if (!c.started_) queueStart(c);
        c.onEnable();
    } else {
        leaveLive(c);
        c.onDisable();
    }
}

void Engine::goLive(Component& c) {
    c.live_ = true;
    // Going live during phase 7 stores 7, which `runPhase` skips because it is not below the
    // running serial; phase 8 accepts it.
    c.liveSince_ = phaseSerial_;
    c.liveIndex_ = static_cast<int>(live_.size());
    live_.push_back(&c);
    ++liveCount_;
}

void Engine::leaveLive(Component& c) {
    c.live_ = false;
    // Leaves a hole, since erasing would shift later components away from their `liveIndex_`.
    // `compactLive` closes the holes at the start of the next frame.
    if (c.liveIndex_ >= 0 && static_cast<std::size_t>(c.liveIndex_) < live_.size() && live_[c.liveIndex_] == &c) {
        live_[c.liveIndex_] = nullptr;
    }
    c.liveIndex_ = -1;
    --liveCount_;
}

void Engine::queueStart(Component& c) {
    if (c.startQueued_) return;
    c.startQueued_ = true;
    pendingStarts_.push_back(&c);
}

// Removes every pointer the walks could still reach. A queued component may be in either start
// list, depending on whether its batch is already running.
void Engine::forget(Component& c) {
    if (c.live_) leaveLive(c);
    if (c.startQueued_) {
        std::replace(pendingStarts_.begin(), pendingStarts_.end(), &c, static_cast<Component*>(nullptr));
        std::replace(startBatch_.begin(), startBatch_.end(), &c, static_cast<Component*>(nullptr));
        c.startQueued_ = false;
    }
    std::replace(snapshot_.begin(), snapshot_.end(), &c, static_cast<Component*>(nullptr));
}

void Engine::compactLive() {
    // Each live component has exactly one slot, so equal counts mean there are no holes.
    if (live_.size() == liveCount_) return;
    std::size_t w = 0;
    for (std::size_t r = 0; r < live_.size(); ++r) {
        if (Component* c = live_[r]) {
            c->liveIndex_ = static_cast<int>(w);
            live_[w++] = c;
        }
    }
    live_.resize(w);
}

void Engine::runPendingStarts() {
    // Starts may activate further objects; their starts run in the same pass.
    while (!pendingStarts_.empty()) {
        // The swap lets onStart queue more components without touching the batch being walked; the
        // outer loop then takes those as the next batch.
        startBatch_.swap(pendingStarts_);
        pendingStarts_.clear();
        for (std::size_t i = 0; i < startBatch_.size(); ++i) {
            Component* c = startBatch_[i];
            if (!c) continue;
            // Cleared even when the start is skipped below, otherwise `queueStart` would refuse
            // the component at its next activation.
            c->startQueued_ = false;
            if (c->started_) continue;
            // One that went inactive before its start waits for its next activation.
            if (!c->live_) continue;
            c->started_ = true;
            c->onStart();
        }
        startBatch_.clear();
    }
}

void Engine::runPhase(Phase p) {
    const std::uint64_t serial = ++phaseSerial_;
    snapshot_.assign(live_.begin(), live_.end());
    for (std::size_t i = 0; i < snapshot_.size(); ++i) {
        Component* c = snapshot_[i];
        // A component activated in one fixed step also sits out the following steps of that frame,
        // as its onStart only runs after them.
        if (!c || !c->live_ || !c->started_ || c->liveSince_ >= serial) continue;
        switch (p) {
            case Phase::FixedUpdate: c->fixedUpdate(); break;
            case Phase::Update: c->update(); break;
            case Phase::LateUpdate: c->lateUpdate(); break;
        }
    }
    snapshot_.clear();
}

void Engine::frame(float dt) {
    // A negative step would turn the clocks back.
    if (dt < 0.0f) dt = 0.0f;
    inFrame_ = true;
    compactLive();

    time_.unscaledDeltaTime_ = dt;
    time_.unscaledTime_ += dt;
    time_.deltaTime_ = dt * time_.timeScale_;
    time_.time_ += time_.deltaTime_;
    ++time_.frameCount_;
    // Indexed because a hook may ask for a system that does not exist yet, and adding it can
    // reallocate `systems_`.
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i].system->beginFrame();

    runPendingStarts();

    // Fixed steps catch up with game time; the tolerance keeps 1/60-second frames from drifting a step.
    const double fixedDt = time_.fixedDeltaTime_;
    // With a step of 0.02 s, game time 0.05 and fixed time 0, this runs steps to 0.02 and 0.04 and
    // stops, as 0.06 is too far; the remaining 0.01 counts towards the next frame.
    while (time_.fixedTime_ + fixedDt <= time_.time_ + 1e-9) {
        time_.fixedTime_ += fixedDt;
        time_.inFixedStep_ = true;
        runPhase(Phase::FixedUpdate);
        for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i].system->fixedStep(static_cast<float>(fixedDt));
        time_.inFixedStep_ = false;
    }

    // Components activated by the fixed steps get their onStart here, in time for this frame's
    // update.
    runPendingStarts();
    runPhase(Phase::Update);
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i].system->frameUpdate(time_.deltaTime_);

    scheduler_.runDue(time_.time_);
    routines_.resumeDue(time_.frameCount_, time_.time_);

    runPhase(Phase::LateUpdate);
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i].system->lateFrame();

    scenes_.processRequests();
    processDestroys();
    inFrame_ = false;
}

void Engine::render() {
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i].system->render();
}

void Engine::queueDestroy(GameObject& o) {
    o.destroyPending_ = true;
    pendingDestroy_.push_back(&o);
}

void Engine::processDestroys() {
    for (std::size_t i = 0; i < pendingDestroy_.size(); ++i) {
        GameObject* o = pendingDestroy_[i];
        // An ancestor destroyed earlier in this list took its children with it.
        bool gone = false;
        for (std::size_t j = 0; j < i && !gone; ++j) {
            if (pendingDestroy_[j] && o != pendingDestroy_[j] && o->transform().isChildOf(pendingDestroy_[j]->transform())) gone = true;
        }
        if (!gone) destroyNow(*o);
        pendingDestroy_[i] = gone ? nullptr : o;
    }
    pendingDestroy_.clear();
}

namespace {
// Lists parents before their children, which is the order onDestroy runs in.
void collectComponents(GameObject& o, std::vector<Component*>& out) {
    for (const auto& c : o.components()) out.push_back(c.get());
    for (std::size_t i = 0; i < o.transform().childCount(); ++i) collectComponents(o.transform().child(i)->gameObject(), out);
}
}  // namespace

void Engine::destroyNow(GameObject& o) {
    // Deactivate (onDisable), then onDestroy for the whole subtree, then free it.
    o.destroyPending_ = true;
    const bool wasActive = o.active_;
    o.active_ = false;
    o.refreshHierarchy(false);
    o.active_ = wasActive;
    std::vector<Component*> all;
    collectComponents(o, all);
    for (Component* c : all) {
        // A component that was never active had no onLoad, so it gets no onDestroy either.
        if (c->loaded_) c->onDestroy();
        if (auto* b = dynamic_cast<Behaviour*>(c)) {
            // After onDestroy, so that calls or routines begun in there are ended too and none
            // outlives its behaviour.
            scheduler_.cancel(*b);
            routines_.stop(*b);
        }
    }
    // Ownership moves here first, so the parent's list is already consistent when the destructors
    // run. With neither a parent nor a scene it stays null and nothing is freed.
    std::unique_ptr<GameObject> owned;
    if (Transform* p = o.transform().parent()) {
        auto& list = p->children_;
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == &o; });
        if (it != list.end()) { owned = std::move(*it); list.erase(it); }
    } else if (Scene* s = o.scene()) {
        owned = s->detachRoot(o);
    }
    owned.reset();
}

}  // namespace engine
