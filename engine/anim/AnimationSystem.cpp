#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

AnimationSystem& AnimationSystem::get() { return Engine::current().system<AnimationSystem>(); }

void AnimationSystem::add(Animator& a) {
    if (std::find(animators_.begin(), animators_.end(), &a) != animators_.end()) return;
    animators_.push_back(&a);
    ++count_;
}

void AnimationSystem::remove(Animator& a) {
    auto it = std::find(animators_.begin(), animators_.end(), &a);
    if (it == animators_.end()) return;
    --count_;
    // During a pass the slot only empties, so the walk's indexes stay valid.
    if (stepping_) *it = nullptr;
    else animators_.erase(it);
}

void AnimationSystem::sceneLoaded(Scene& scene) {
    std::size_t found = 0;
    const auto prepare = [&](GameObject& o, const auto& self) -> void {
        for (const auto& comp : o.components()) {
            auto* a = dynamic_cast<Animator*>(comp.get());
            if (!a) continue;
            ++found;
            if (a->controller) a->params_.reserve(a->controller->parameters().size());
            a->receivers_.reserve(o.components().size());
        }
        Transform& t = o.transform();
        for (std::size_t i = 0; i < t.childCount(); ++i) self(t.child(i)->gameObject(), self);
    };
    for (std::size_t i = 0; i < scene.rootCount(); ++i) prepare(*scene.root(i), prepare);
    animators_.reserve(animators_.size() + found);
}

void AnimationSystem::frameUpdate(float dt) {
    const float realDt = Time::get().unscaledDeltaTime();
    stepping_ = true;
    // Events may switch objects on (appending) or off (emptying slots): walk only the ones live at the start.
    const std::size_t n = animators_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Animator* a = animators_[i];
        if (a) a->step(a->unscaledTime ? realDt : dt);
    }
    stepping_ = false;
    animators_.erase(std::remove(animators_.begin(), animators_.end(), nullptr), animators_.end());
}

}  // namespace engine
