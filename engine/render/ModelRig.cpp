/*
 * Turns the chosen look into world matrices for drawing: partMatrices fetches the model, builds a
 * pose and combines the two with the object's current transform. The pose starts from the
 * animator's state, then takes the recoil and the sinking on top. The model is cached per look,
 * while the pose is rebuilt on each call from the time of the last blow and the animator's clock.
 */
#include "engine/render/ModelRig.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/MalformedLevel.h"
#include "engine/core/Time.h"
#include "engine/render/ModelLibrary.h"

namespace engine {

void ModelRig::describe(Schema<ModelRig>& s) {
    s.inherit<Renderer>();
    s.field("models", &ModelRig::models)
        .required()
        .field("look", &ModelRig::look)
        .field("sinkAfter", &ModelRig::sinkAfter)
        .field("sinkSeconds", &ModelRig::sinkSeconds)
        .field("sinkDepth", &ModelRig::sinkDepth);
    s.op("flinch", &ModelRig::flinch);
}

void ModelRig::onLoad() {
    // Every look is read at load, so a broken recipe shows when the level starts, not when a beast first walks.
    for (std::size_t i = 0; i < models.size(); ++i) {
        std::string error;
        if (ModelLibrary::of(Engine::current()).find(models[i], error)) continue;
        malformedLevel(*this, error);
        // Marks the fault as logged, so model() does not report this look a second time at its
        // first use.
        if (static_cast<int>(i) == look) reportedLook_ = look;
    }
}

const Model* ModelRig::model() {
    // Answers for a null result too: an out-of-range look is remembered and costs no new check
    // until look changes.
    if (look == modelLook_) return model_;
    model_ = nullptr;
    modelLook_ = look;
    if (look < 0 || static_cast<std::size_t>(look) >= models.size()) {
        if (reportedLook_ != look) {
            reportedLook_ = look;
            malformedLevel(*this, "look " + std::to_string(look) + " is outside models (" +
                                      std::to_string(models.size()) + " entries)");
        }
        return nullptr;
    }
    std::string error;
    model_ = ModelLibrary::of(Engine::current()).find(models[static_cast<std::size_t>(look)], error);
    if (!model_) {
        // Tried again at the next change of look; logged once per look.
        if (reportedLook_ != look) malformedLevel(*this, error);
        reportedLook_ = look;
        modelLook_ = -1;
    }
    return model_;
}

const Animator* ModelRig::animator() const {
    for (const Transform* t = &transform(); t != nullptr; t = t->parent()) {
        if (const Animator* a = t->gameObject().getComponent<Animator>()) {
            // An inactive or disabled animator does not end the search; the walk goes on to the
            // parent.
            if (a->isActiveAndEnabled()) return a;
        }
    }
    return nullptr;
}

ModelPose ModelRig::pose(double now) const {
    const Animator* a = animator();
    ModelPose p = a ? ModelPose::of(*a) : ModelPose::forState("idle", 0.0f);
    // Subtracts in double before narrowing, so a short time since the blow keeps its precision
    // late in a long game.
    p.flinch(static_cast<float>(now - hitAt_));
    if (a && sinkAfter >= 0.0f && sinkSeconds > 0.0f) {
        const std::string& state = a->currentStateName();
        if (AnimatorPose::mentions(state, "dead") || AnimatorPose::mentions(state, "death") ||
            AnimatorPose::mentions(state, "die")) {
            // With sinkAfter 2, sinkSeconds 1.5 and sinkDepth 1.2, at 2.75 s u is 0.5 and the body
            // is 1.2 * 0.25 = 0.3 lower; from 3.5 s on it stays 1.2 down.
            const float u = std::clamp((a->stateSeconds() - sinkAfter) / sinkSeconds, 0.0f, 1.0f);
            p.root.translation.y -= sinkDepth * u * u;   // slow at first, as if the ground gave way
        }
    }
    return p;
}

void ModelRig::partMatrices(double now, std::vector<glm::mat4>& out) {
    const Model* m = model();
    if (!m) {
        out.clear();
        return;
    }
    pose(now).partMatrices(*m, transform().localToWorld(), out);
}

void ModelRig::flinch() { hitAt_ = Time::get().time(); }

}  // namespace engine
