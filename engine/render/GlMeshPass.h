#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/render/GlInstanceBatch.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GlSceneList.h"

namespace engine {

class Camera;
struct GlFrame;
struct GlFrustum;

// The camera pass over meshes: what the view holds, opaque front to back, then translucent back to front,
// lit by the sun and the sky/ground ambient with the shadow map, or unlit. Copies of one mesh in one material
// (a crowd) go in one instanced call each (GlInstanceBatch); the rest one call a mesh. Private to the GL backend. Owns its program; the
// context must be current whenever it is used or destroyed.
class GlMeshPass {
public:
    /// Builds the program; false with the reason.
    bool build(std::string& error);
    /// Draws the meshes of `items` the camera sees (depth is rewritten on each). `shadowMap` is the shadow
    /// pass's texture, or 0 when shadows are off this frame. Lit meshes within reach of `lights` take them too.
    void draw(const Camera& camera, const glm::mat4& viewProj, const glm::mat4& lightViewProj, float texelWorld,
              unsigned int shadowMap, std::vector<GlSceneList::MeshItem>& items,
              const std::vector<GlSceneList::LightItem>& lights, GlFrame& frame);

private:
    /// Picks the point lights this view draws (the strongest it sees, up to PointLight::kMaxDrawn) and
    /// hands them to the program.
    void chooseLights(const GlFrustum& view, const std::vector<GlSceneList::LightItem>& lights);
    /// Whether any chosen light reaches a sphere [world].
    bool litByPoints(glm::vec3 center, float radius) const;

    /// Lights a point-light program adds, one program each: the frame's lights go to the smallest that
    /// holds them, the rest of its places dark.
    static constexpr int kPointVariants[4] = {1, 2, 4, 8};

    GlProgram program_;              ///< Without point lights.
    GlProgram pointPrograms_[4];     ///< The same adding kPointVariants[i] point lights.
    GlProgram* points_ = nullptr;    ///< The one the chosen lights use this view; null without lights.
    std::vector<const GlSceneList::LightItem*> lights_;   ///< Chosen for the current view.
    GlInstanceBatch batch_;
    std::vector<std::size_t> order_;
};

}  // namespace engine
