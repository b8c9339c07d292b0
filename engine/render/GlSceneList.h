#pragma once
#include <limits>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/render/GlResourceCache.h"

namespace engine {

class Animator;
class LineRenderer;
class Material;
class MeshRenderer;
class ModelRig;
class RenderSystem;
class Renderer;

// What the GL backend draws of a scene in one frame: its meshes, posed by their animators and bounded for
// culling (a model rig gives one item per part, copies of the part meshes its model shares, and one
// shadow-only item for a model with a shadow hull), and its line renderers. Private to the GL backend. Borrows the renderers, materials and the
// cache's buffers until the next `collect`.
class GlSceneList {
public:
    struct MeshItem {
        const Renderer* renderer = nullptr;
        const GlResourceCache::MeshBuffers* buffers = nullptr;
        const GlResourceCache::MeshBuffers* shadowBuffers = nullptr;   ///< What the shadow map draws; `buffers` when null.
        const Material* material = nullptr;
        glm::mat4 model{1.0f};
        glm::vec3 scale{1.0f};    ///< The object's lossy scale, for the box mapping of textures.
        glm::vec3 center{0.0f};   ///< Bounding sphere [world].
        float radius = 0.0f;
        float top = 0.0f;         ///< Highest point [world y].
        int rig = -1;
        bool lit = true;
        bool translucent = false;
        bool mirrored = false;
        bool castsShadow = true;
        bool shadowOnly = false;  ///< Drawn into the shadow map only (a model's shadow hull).
        bool closed = false;      ///< A closed surface: its back faces are hidden by its front, even from the light.
        float depth = 0.0f;       ///< Distance from the camera, for sorting.
        glm::vec3 emission{0.0f}; ///< The renderer's own glow [linear RGB].
        bool glowing = false;     ///< Has some emission: drawn apart from its crowd.
    };

    /// A point light of the frame [world].
    struct LightItem {
        glm::vec3 position{0.0f};
        glm::vec3 color{0.0f};    ///< Colour x intensity [linear RGB].
        float range = 1.0f;       ///< [world units, > 0]
        float strength = 0.0f;    ///< For choosing the lights drawn: the brightest channel x range.
    };

    /// Gathers the scene's drawable renderers, copying their meshes into `cache` as needed.
    void collect(const RenderSystem& scene, GlResourceCache& cache);

    std::vector<MeshItem>& items() { return items_; }
    const std::vector<MeshItem>& items() const { return items_; }
    /// Line renderers with at least two points.
    const std::vector<const LineRenderer*>& lines() const { return lines_; }
    /// Point lights that give any light, in the scene's order.
    const std::vector<LightItem>& lights() const { return lights_; }

private:
    struct Rig {
        const Animator* animator = nullptr;
        glm::mat4 frame{1.0f};
        glm::mat4 inverse{1.0f};
        float feet = std::numeric_limits<float>::max();   ///< Lowest point of the rig's models [animator space].
        glm::mat4 pose{1.0f};
    };

    /// One item per part of the rig's model, posed.
    void collectModel(ModelRig& rig, GlResourceCache& cache, double now);

    std::vector<MeshItem> items_;
    std::vector<glm::mat4> parts_;   ///< Scratch: the part matrices of one model.
    std::vector<Rig> rigs_;
    std::vector<const LineRenderer*> lines_;
    std::vector<LightItem> lights_;
};

}  // namespace engine
