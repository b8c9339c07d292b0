/*
 * Draws one camera's view of the scene's meshes with OpenGL, choosing for each mesh between a
 * plain program and one that adds point lights. A draw culls the items against the view, sorts the
 * survivors, selects the lights and loads the uniforms that hold for the whole view. Runs of equal
 * copies are then taken out of the sorted order and drawn instanced, and what remains is drawn one
 * mesh at a time. The programs must have been built before the first draw.
 */
#include "engine/render/GlMeshPass.h"

#include <epoxy/gl.h>

#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/GlFrame.h"
#include "engine/render/GlInstanceBatch.h"
#include "engine/render/GlResourceCache.h"
#include "engine/render/GlShaderSources.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PointLight.h"
#include "engine/render/Texture.h"

namespace engine {

// Compiles the same shader source five times: once plain and once for each light capacity, with
// POINT_LIGHTS defined as that number. The first failure ends the build and leaves its reason in
// `error`.
bool GlMeshPass::build(std::string& error) {
    if (!program_.build("standard", glsl::kStandardVs, glsl::expand(glsl::kStandardFs).c_str(), error)) return false;
    static_assert(kPointVariants[3] == PointLight::kMaxDrawn, "the largest variant holds every light a frame draws");
    for (int v = 0; v < 4; ++v) {
        const std::string define = "#define POINT_LIGHTS " + std::to_string(kPointVariants[v]) + "\n";
        const std::string name = "standard+" + std::to_string(kPointVariants[v]) + " lights";
        if (!pointPrograms_[v].build(name, glsl::kStandardVs, glsl::expand(glsl::kStandardFs, define.c_str()).c_str(), error))
            return false;
    }
    // Sampler uniforms keep their values in the program, so binding them to units 0 and 1 once is
    // enough for every later draw.
    program_.use();
    program_.set("uTex", 0);
    program_.set("uShadowMap", 1);
    for (GlProgram& p : pointPrograms_) {
        p.use();
        p.set("uTex", 0);
        p.set("uShadowMap", 1);
    }
    return true;
}

// Leaves `lights_` holding pointers into `lights`, so that vector must stay unchanged until the
// view is drawn. With no light in view `points_` becomes null, and no light uniforms are set.
void GlMeshPass::chooseLights(const GlFrustum& view, const std::vector<GlSceneList::LightItem>& lights) {
    lights_.clear();
    for (const GlSceneList::LightItem& l : lights) {
        if (view.sees(l.position, l.range)) lights_.push_back(&l);
    }
    const auto drawn = std::min<std::size_t>(lights_.size(), PointLight::kMaxDrawn);
    // Only the strongest `drawn` lights need to be in order; the rest are cut off by the resize.
    std::partial_sort(lights_.begin(), lights_.begin() + static_cast<std::ptrdiff_t>(drawn), lights_.end(),
                      [](const auto* a, const auto* b) { return a->strength > b->strength; });
    lights_.resize(drawn);
    points_ = nullptr;
    if (drawn == 0) return;
    // Three lights pass over capacities 1 and 2 and stop at index 2, capacity 4. The search needs
    // no bound check, because `drawn` never exceeds the largest capacity, which build() asserts.
    int variant = 0;
    while (kPointVariants[variant] < static_cast<int>(drawn)) ++variant;
    points_ = &pointPrograms_[variant];
    glm::vec4 position[PointLight::kMaxDrawn] = {};
    glm::vec4 color[PointLight::kMaxDrawn] = {};
    for (std::size_t i = 0; i < drawn; ++i) {
        // The fourth component carries the inverse squared range: a range of 4 gives 0.0625.
        position[i] = glm::vec4(lights_[i]->position, 1.0f / (lights_[i]->range * lights_[i]->range));
        color[i] = glm::vec4(lights_[i]->color, 0.0f);
    }
    points_->use();
    // The full capacity is uploaded, not just `drawn`, so zeros overwrite lights that an earlier
    // view left in the spare places.
    points_->set("uPointPos", position, kPointVariants[variant]);
    points_->set("uPointColor", color, kPointVariants[variant]);
}

bool GlMeshPass::litByPoints(glm::vec3 center, float radius) const {
    for (const GlSceneList::LightItem* l : lights_) {
        const float reach = l->range + radius;
        const glm::vec3 d = l->position - center;
        if (glm::dot(d, d) < reach * reach) return true;
    }
    return false;
}

void GlMeshPass::draw(const Camera& camera, const glm::mat4& viewProj, const glm::mat4& lightViewProj, float texelWorld,
                      unsigned int shadowMap, std::vector<GlSceneList::MeshItem>& items,
                      const std::vector<GlSceneList::LightItem>& lights, GlFrame& frame) {
    const GlRenderBackend::Settings& settings = frame.settings;
    const bool shadowsOn = shadowMap != 0;
    const GlFrustum view(viewProj);
    const glm::vec3 eye = camera.transform().position();
    order_.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        GlSceneList::MeshItem& item = items[i];
        // Skipped ahead of the view test, so these items don't count as culled.
        if (item.shadowOnly) continue;
        if (!view.sees(item.center, item.radius)) {
            ++frame.stats.culled;
            continue;
        }
        // Distance from the eye to the sphere's centre, stored on the item because the sort below
        // reads it there.
        item.depth = glm::length(item.center - eye);
        order_.push_back(i);
    }
    // Opaque front to back (hidden pixels fail the depth test early), then translucent back to front.
    std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
        const GlSceneList::MeshItem &x = items[a], &y = items[b];
        if (x.translucent != y.translucent) return !x.translucent;
        return x.translucent ? x.depth > y.depth : x.depth < y.depth;
    });

    // Must come before the uniform loop, which also fills the program that `points_` is set to
    // here.
    chooseLights(view, lights);
    const bool anyLight = !lights_.empty();
    frame.stats.pointLights += lights_.size();
    // `program_` comes last so that it is the one in use afterwards, as `current` and the
    // instanced draws expect.
    for (GlProgram* p : {points_, &program_}) {
        if (!p) continue;
        p->use();
        p->set("uViewProj", viewProj);
        p->set("uView", camera.viewMatrix());
        p->set("uLightViewProj", lightViewProj);
        p->set("uNormalOffset", texelWorld * 1.5f);
        p->set("uShadows", shadowsOn ? 1 : 0);
        p->set("uToLight", -safeNormalize(settings.lightDirection, glm::vec3(0.0f, -1.0f, 0.0f)));
        p->set("uLightColor", settings.lightColor);
        p->set("uSky", settings.skyAmbient);
        p->set("uGround", settings.groundAmbient);
        p->set("uGroundY", settings.groundHeight);
        p->set("uContactHeight", std::max(settings.contactShadeHeight, 0.0f));
        p->set("uInstanced", 0);
        frame.setFog(*p, camera);
    }
    // The program now in use; a mesh within a light's reach switches to the one that adds the lights.
    GlProgram* current = &program_;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    // Unit 0 has to be active again, since setMaterial binds the mesh's texture to whichever unit
    // is active.
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    bool blending = false;
    const float density = std::max(settings.texelsPerUnit, 1e-3f);
    // The material's uniforms, shared by the copies of a run.
    auto setMaterial = [&](const GlSceneList::MeshItem& item) {
        // The camera mirrors the view (Camera.h), so front faces arrive clockwise; a mirroring model
        // matrix turns them round once more.
        glFrontFace(item.mirrored ? GL_CCW : GL_CW);
        const Material& m = *item.material;
        // May be null, which turns box mapping off; the material itself must exist.
        const Texture* tex = m.mainTexture;
        current->set("uColor", m.color);
        current->set("uLit", item.lit ? 1 : 0);
        current->set("uBoxMap", item.lit && tex ? 1 : 0);
        current->set("uEmission", item.emission);
        if (item.lit && tex) {
            current->set("uMeshMin", item.buffers->boundsMin);
            current->set("uMeshSize", item.buffers->boundsSize);
            // World size of one texture repeat: 64 texels at 32 per unit cover 2 units.
            current->set("uRepeat", glm::vec2(std::max(tex->width, 1), std::max(tex->height, 1)) / density);
        }
        glBindTexture(GL_TEXTURE_2D, frame.cache.texture(tex));
    };
    if (settings.instancing) {
        // A crowd goes first, a run a kind: its copies stand on the floor, so the floor's hidden pixels
        // still fail the depth test; the translucent stay out, as they need their order.
        batch_.take(order_, [&](std::size_t i) {
            const GlSceneList::MeshItem& m = items[i];
            // An empty key keeps an item out of the runs. Glowing items need that because a run
            // takes its emission from its first copy alone.
            return m.translucent ? GlInstanceBatch::Key{}
                                 : m.glowing ? GlInstanceBatch::Key{}
                                 : GlInstanceBatch::Key{m.buffers->vertexArray, m.material, m.mirrored};
        });
        // Filled in the order of the indices, so a run's `first` and `count` fit both lists.
        for (std::size_t i : batch_.indices()) {
            batch_.instances().push_back({items[i].model, items[i].scale});
        }
        batch_.upload();
        // Crowds take no point light: the copies go in one call, and a flash is too short to miss on them.
        program_.set("uInstanced", 1);
        for (const GlInstanceBatch::Run& run : batch_.runs()) {
            const GlSceneList::MeshItem& first = items[batch_.indices()[run.first]];
            setMaterial(first);
            batch_.draw(run, first.buffers->vertexArray, first.buffers->indexCount);
            // Counts copies, not calls: a run of 200 adds 200 here and 1 to `instancedDraws`.
            frame.stats.meshDraws += run.count;
            frame.stats.triangles += run.count * static_cast<std::size_t>(first.buffers->indexCount / 3);
            ++frame.stats.instancedDraws;
        }
        // The single draws below take their matrix from `uModel`, so instancing has to be off
        // again.
        program_.set("uInstanced", 0);
    }
    for (std::size_t index : order_) {
        const GlSceneList::MeshItem& item = items[index];
        // Translucent items sort last, so this switches at most once. Depth writes stop there,
        // while the depth test still hides what lies behind opaque meshes.
        if (item.translucent != blending) {
            blending = item.translucent;
            if (blending) glEnable(GL_BLEND);
            else glDisable(GL_BLEND);
            glDepthMask(blending ? GL_FALSE : GL_TRUE);
        }
        // Most meshes stand out of every light's reach: they keep the program without the lights' loop,
        // which a software rasteriser pays for at every pixel even when it runs no turn.
        GlProgram* wanted = anyLight && item.lit && litByPoints(item.center, item.radius) ? points_ : &program_;
        // The switch precedes setMaterial, which writes its uniforms through `current` into the
        // program in use.
        if (wanted != current) {
            current = wanted;
            current->use();
        }
        setMaterial(item);
        current->set("uModel", item.model);
        // The inverse transpose keeps normals perpendicular under uneven scale: stretching x by 2
        // halves a normal's x.
        current->set("uNormalMat", glm::transpose(glm::inverse(glm::mat3(item.model))));
        if (item.lit && item.material->mainTexture) current->set("uScale", item.scale);
        glBindVertexArray(item.buffers->vertexArray);
        glDrawElements(GL_TRIANGLES, item.buffers->indexCount, GL_UNSIGNED_INT, nullptr);
        ++frame.stats.meshDraws;
        frame.stats.triangles += static_cast<std::size_t>(item.buffers->indexCount / 3);
    }
    // The depth mask also governs glClear, so leaving it off would stop a later depth clear from
    // taking effect.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CCW);
}

}  // namespace engine
