#pragma once
#include <string>
#include <vector>

#include "engine/render/ModelPose.h"
#include "engine/render/Renderer.h"

namespace engine {

class Animator;
struct Model;

// Draws an articulated model (content/models/<name>.json) on its object, posed by the nearest animator
// on the object or above it: the state picks the pose (ModelPose), a blow taken adds a recoil, and a body
// left lying in a death state sinks into the ground after `sinkAfter` seconds. Only the drawing moves:
// the object's transform, colliders and timings stay as they are. Its own `materials` are not used (each
// part names its material in the recipe).
//
// `models` lists the looks it can wear and `look` picks one; game code chooses (a zombie's by its place
// in its pool, a beast's the last). A model that cannot be read is logged once against the object and
// nothing is drawn.
class ModelRig : public Renderer {
    HORDE_TYPE(ModelRig)
public:
    std::vector<std::string> models;   ///< Model names, one per look. Level data, >= 1.
    int look = 0;                      ///< Index into `models` [0, size); out of range draws nothing.
    float sinkAfter = -1.0f;           ///< Seconds lying in a death state before sinking; < 0 never sinks. Level data.
    float sinkSeconds = 1.5f;          ///< How long the sinking takes [s, > 0]. Level data.
    float sinkDepth = 1.2f;            ///< How far it sinks [world units]. Level data.

    /// The model of the current look; null (logged once) when it cannot be read.
    const Model* model();
    /// The nearest active and enabled animator on the object or above it, or null.
    const Animator* animator() const;
    /// The pose to draw at game time `now` [s]: the animator's (idle without one), with the recoil of the
    /// last blow and the sinking of a body left lying.
    ModelPose pose(double now) const;
    /// The world matrix of every part of the current model under `pose(now)`; empty without a model.
    void partMatrices(double now, std::vector<glm::mat4>& out);

    /// A blow taken now: the next `ModelPose::kFlinchSeconds` show its recoil.
    void flinch();

    static void describe(Schema<ModelRig>& s);

protected:
    void onLoad() override;

private:
    const Model* model_ = nullptr;   ///< Cache of the current look's model.
    int modelLook_ = -1;             ///< The look `model_` belongs to.
    int reportedLook_ = -1;          ///< The look whose fault was last logged.
    double hitAt_ = -1.0e9;          ///< Game time of the last blow [s].
};

}  // namespace engine
