/*
 * Turns a scene into flat lists of lights, lines and mesh items for the passes to draw. It works
 * in two steps: the first walks the renderers, fetches their GPU buffers and finds the lowest
 * point of each animated rig; the second poses the items and works out their world bounds. The
 * split is needed because a rig's pose depends on its feet, which are known only after all of its
 * meshes have been seen. Model rigs take their own path and arrive already posed.
 */
#include "engine/render/GlSceneList.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/render/AnimatorPose.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/core/Time.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelRig.h"
#include "engine/render/PointLight.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {

// Stands in where a renderer or part has no material, so an item's material pointer is never null.
// It is static because items keep its address after the call.
const Material& defaultMaterial() {
    static const Material m = [] {
        Material d;
        d.setName("(default)");
        d.color = glm::vec4(0.8f, 0.8f, 0.8f, 1.0f);
        return d;
    }();
    return m;
}

/// The animator whose rig the object belongs to: the nearest live one on it or above it.
const Animator* rigAnimator(const GameObject& o) {
    // Starts at the object itself and climbs through the parents; a disabled or inactive animator
    // is passed over and the search goes on above it.
    for (const Transform* t = &o.transform(); t != nullptr; t = t->parent()) {
        if (const Animator* a = t->gameObject().getComponent<Animator>()) {
            if (a->isActiveAndEnabled()) return a;
        }
    }
    return nullptr;
}

}  // namespace

// Appends items whose matrices already hold the pose. Their rig index stays -1, so collect doesn't
// apply an animator's pose on top.
void GlSceneList::collectModel(ModelRig& rig, GlResourceCache& cache, double now) {
    const Model* model = rig.model();
    if (model == nullptr) return;
    const glm::mat4 frame = rig.transform().localToWorld();
    const ModelPose pose = rig.pose(now);
    // parts_ is shared scratch, overwritten for each model; entry i belongs to part i of the
    // model, so parts skipped below must not shift the index.
    pose.partMatrices(*model, frame, parts_);
    const glm::vec3 scale = rig.transform().lossyScale();
    if (model->shadowHull) {
        if (const GlResourceCache::MeshBuffers* hull = cache.mesh(*model->shadowHull)) {
            MeshItem item;
            item.renderer = &rig;
            item.buffers = hull;
            item.material = &defaultMaterial();
            item.model = pose.rootMatrix(frame);
            item.scale = scale;
            item.shadowOnly = true;
            item.closed = true;
            items_.push_back(item);
        }
    }
    for (std::size_t i = 0; i < model->parts.size(); ++i) {
        const Model::Part& part = model->parts[i];
        const Mesh* mesh = part.mesh.get();
        const Material* material = part.material;
        if (!part.meshOf.empty()) {
            // A lent mesh (a hair style) is read now, so a swap made in play shows at once.
            const Transform* lender = rig.transform().find(part.meshOf);
            const GameObject* o = lender ? &lender->gameObject() : nullptr;
            const MeshFilter* filter = o ? o->getComponent<MeshFilter>() : nullptr;
            mesh = filter ? filter->mesh : nullptr;
            if (const MeshRenderer* mr = o ? o->getComponent<MeshRenderer>() : nullptr) {
                if (mr->material()) material = mr->material();
            }
        }
        if (mesh == nullptr) continue;
        const GlResourceCache::MeshBuffers* buffers = cache.mesh(*mesh);
        if (buffers == nullptr) continue;
        MeshItem item;
        item.renderer = &rig;
        item.buffers = buffers;
        item.material = material ? material : &defaultMaterial();
        item.model = parts_[i];
        item.scale = scale;
        // Parts of a model with a shadow hull cast nothing themselves; the hull's item stands in
        // for them in the shadow map.
        item.castsShadow = part.shadow && !model->shadowHull;
        if (part.shadowMesh) item.shadowBuffers = cache.mesh(*part.shadowMesh);
        // Every shape of a recipe but the flat ring is closed; a mesh lent by an object may be open.
        item.closed = part.mesh != nullptr && !part.grounded;
        item.lit = item.material->shader != "unlit";
        // The margin below 1 keeps an alpha that is off by rounding among the opaque meshes.
        item.translucent = item.material->color.a < 0.999f;
        item.emission = glm::max(rig.emission, glm::vec3(0.0f));
        item.glowing = item.emission != glm::vec3(0.0f);
        items_.push_back(item);
    }
}

void GlSceneList::collect(const RenderSystem& scene, GlResourceCache& cache) {
    // The lists are emptied but their storage is kept for the next frame. Pointers and references
    // to items from an earlier collect end here.
    items_.clear();
    rigs_.clear();
    lines_.clear();
    lights_.clear();
    for (const PointLight* light : scene.pointLights()) {
        // Negative channels and intensities count as no light, so a light can't darken the scene.
        const glm::vec3 color = glm::max(light->color, glm::vec3(0.0f)) * std::max(light->intensity, 0.0f);
        const float brightest = std::max({color.r, color.g, color.b});
        // Written as a negated comparison so that a NaN range is dropped as well as zero and
        // negative ones.
        if (brightest <= 1e-4f || !(light->range > 0.0f)) continue;
        // The strength is the brightest channel times the range: colour (1, 0.5, 0) at intensity 2
        // and range 6 gives 2 x 6 = 12.
        lights_.push_back({light->transform().position(), color, light->range, brightest * light->range});
    }
    const double now = Time::get().time();
    for (Renderer* r : scene.renderers()) {
        if (const auto* line = dynamic_cast<const LineRenderer*>(r)) {
            if (line->positionCount() >= 2) lines_.push_back(line);
            continue;
        }
        if (auto* rig = dynamic_cast<ModelRig*>(r)) {
            collectModel(*rig, cache, now);
            continue;
        }
        const auto* mr = dynamic_cast<const MeshRenderer*>(r);
        if (mr == nullptr) continue;
        const Mesh* mesh = mr->mesh();
        if (mesh == nullptr) continue;
        const GlResourceCache::MeshBuffers* buffers = cache.mesh(*mesh);
        if (buffers == nullptr) continue;
        MeshItem item;
        item.renderer = mr;
        item.buffers = buffers;
        item.material = mr->material() ? mr->material() : &defaultMaterial();
        item.model = mr->transform().localToWorld();
        item.scale = mr->transform().lossyScale();
        item.lit = item.material->shader != "unlit";
        item.translucent = item.material->color.a < 0.999f;
        item.emission = glm::max(mr->emission, glm::vec3(0.0f));
        item.glowing = item.emission != glm::vec3(0.0f);
        if (const Animator* a = rigAnimator(mr->gameObject())) {
            // Renderers below the same animator share one entry, so its frame is inverted once and
            // its feet cover all of their meshes.
            auto found = std::find_if(rigs_.begin(), rigs_.end(), [&](const Rig& g) { return g.animator == a; });
            if (found == rigs_.end()) {
                Rig rig;
                rig.animator = a;
                rig.frame = a->transform().localToWorld();
                rig.inverse = glm::inverse(rig.frame);
                rigs_.push_back(rig);
                found = rigs_.end() - 1;
            }
            // An index is stored rather than a pointer, because rigs_ may move its entries as it
            // grows.
            item.rig = static_cast<int>(found - rigs_.begin());
            // The rig pivots at its feet: the lowest corner of its models, unposed, in the animator's frame.
            const glm::mat4 toRig = found->inverse * item.model;
            for (int c = 0; c < 8; ++c) {
                // The three bits of c choose the minimum or maximum on x, y and z: c = 5 is binary
                // 101, the corner at maximum x, minimum y and maximum z.
                const glm::vec3 corner = buffers->boundsMin + buffers->boundsSize * glm::vec3(c & 1, (c >> 1) & 1, (c >> 2) & 1);
                found->feet = std::min(found->feet, (toRig * glm::vec4(corner, 1.0f)).y);
            }
        }
        items_.push_back(item);
    }
    for (Rig& rig : rigs_) {
        // The starting value is still there if no corner lowered it; the pivot then falls back to
        // the animator's own origin.
        const float feet = rig.feet == std::numeric_limits<float>::max() ? 0.0f : rig.feet;
        rig.pose = AnimatorPose::matrix(AnimatorPose::of(*rig.animator), rig.frame, feet);
    }
    for (MeshItem& item : items_) {
        // The pose multiplies from the left, so it acts in world space after the object's own
        // placement. The bounds below must come after it, or culling would test the unposed place.
        if (item.rig >= 0) item.model = rigs_[static_cast<std::size_t>(item.rig)].pose * item.model;
        const glm::vec3 localCenter = item.buffers->boundsMin + item.buffers->boundsSize * 0.5f;
        item.center = glm::vec3(item.model * glm::vec4(localCenter, 1.0f));
        const glm::mat3 m(item.model);
        // The longest column is the largest stretch along an axis. Bounds of (2, 4, 4) have a half
        // diagonal of 3; with a scale of (1, 2, 1) the radius becomes 6.
        const float scale = std::max({glm::length(m[0]), glm::length(m[1]), glm::length(m[2])});
        item.radius = glm::length(item.buffers->boundsSize) * 0.5f * scale;
        const glm::vec3 half = item.buffers->boundsSize * 0.5f;
        // The world height of the rotated box: each half side adds the size of its axis's y
        // component. A box with half sides (1, 2, 1) turned 90 degrees about z has only its x axis
        // upright, so its top is 1 above the centre.
        item.top = item.center.y + std::abs(m[0][1]) * half.x + std::abs(m[1][1]) * half.y + std::abs(m[2][1]) * half.z;
        // A negative determinant means an odd number of flipped axes, which reverses the
        // triangles' winding. Front and back faces change places, so the item isn't treated as
        // closed.
        item.mirrored = glm::determinant(m) < 0.0f;
        if (item.mirrored) item.closed = false;
    }
}

}  // namespace engine
