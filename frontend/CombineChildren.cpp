/*
 * Merges meshes by material name in two walks over the active objects from this one down: the
 * first collects one material per name, the second files each mesh under its renderer's material.
 * The source renderers are then switched off, and a child is created per collected material to
 * show the merged mesh.
 */
#include "frontend/CombineChildren.h"

#include <map>
#include <string>

#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace {

// Visits `o` itself first, then its children in order; an inactive object ends the walk for its
// whole subtree.
template <class T, class F>
void eachBelow(engine::GameObject& o, F&& f) {
    // Active only: a switched-off part of the set stays as it is, to be shown on its own later.
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components()) {
        if (auto* t = dynamic_cast<T*>(c.get()); t && t->enabled()) f(*t);
    }
    engine::Transform& tr = o.transform();
    for (std::size_t i = 0; i < tr.childCount(); ++i) eachBelow<T>(tr.child(i)->gameObject(), f);
}

}  // namespace

CombineChildren::~CombineChildren() = default;

void CombineChildren::describe(engine::Schema<CombineChildren>& s) { s.inherit<engine::Behaviour>(); }

void CombineChildren::onStart() {
    const glm::mat4 toLocal = transform().worldToLocal();

    // Registration order decides the order of the "Combined mesh" children.
    std::vector<engine::Material*> materials;
    std::map<std::string, std::vector<engine::CombineInstance>> parts;
    eachBelow<engine::MeshRenderer>(gameObject(), [&](engine::MeshRenderer& r) {
        for (engine::Material* m : r.materials) {
            // `emplace` succeeds just for a new name, so two materials both called "Stone" leave
            // one entry in `materials`.
            if (m && parts.emplace(m->name(), std::vector<engine::CombineInstance>{}).second) materials.push_back(m);
        }
    });

    std::vector<engine::MeshRenderer*> merged;
    eachBelow<engine::MeshFilter>(gameObject(), [&](engine::MeshFilter& f) {
        engine::MeshRenderer* r = f.getComponent<engine::MeshRenderer>();
        if (!f.mesh || !r || !r->material() || r->materials.size() > 1) return;
        // Vertices go to world space and then into this object's space, which is why the new
        // children below need an identity local transform.
        parts[r->material()->name()].push_back({f.mesh, toLocal * f.transform().localToWorld()});
        merged.push_back(r);
    });
    // Left enabled, the sources would draw a second time over the merged meshes.
    for (engine::MeshRenderer* r : merged) r->setEnabled(false);

    engine::Scene* scene = gameObject().scene();
    if (!scene) return;
    for (engine::Material* m : materials) {
        engine::GameObject* child = scene->createObject("Combined mesh", &transform());
        if (!child) return;   // the scene is going away
        child->transform().setLocalPosition(glm::vec3(0.0f));
        child->transform().setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        child->transform().setLocalScale(glm::vec3(1.0f));
        combined_.push_back(engine::Mesh::combine(parts[m->name()], "Combined mesh " + m->name()));
        // The filter borrows the mesh; `combined_` keeps ownership.
        child->addComponent<engine::MeshFilter>().mesh = combined_.back().get();
        child->addComponent<engine::MeshRenderer>().materials = {m};
    }
}
