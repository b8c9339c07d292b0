#pragma once
// Advances every live Animator once a frame, after the behaviours' updates (the engine's frameUpdate),
// by the frame's game time, or its real time for Animators marked `unscaledTime`. Animators join while
// active and enabled; one that goes live during the pass waits for the next frame. Borrows the
// Animators; they remove themselves when switched off or destroyed.
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class Animator;

class AnimationSystem : public EngineSystem {
public:
    /// The system of the current engine.
    static AnimationSystem& get();

    void add(Animator& a);        ///< From the Animator's onEnable; stepped from the next pass.
    void remove(Animator& a);     ///< From its onDisable or destruction; safe during a pass.
    std::size_t count() const { return count_; }   ///< Live Animators.

    void frameUpdate(float dt) override;
    /// Every Animator of the scene, the inactive ones of its pools included, takes the room its controller
    /// needs now, and the live list room for all of them: a pooled member's first animation in play then
    /// takes nothing from the heap.
    void sceneLoaded(Scene& scene) override;

private:
    std::vector<Animator*> animators_;   ///< In the order they went live; holes are null while a pass runs.
    std::size_t count_ = 0;
    bool stepping_ = false;
};

}  // namespace engine
