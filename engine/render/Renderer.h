#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace engine {

// What every drawn component has: its materials. The materials are shared assets, borrowed from the
// asset registry: changing one (its main texture, say) changes every renderer that lists it, and
// `setMaterial` only points this renderer at another one.
class Renderer : public Component {
public:
    std::vector<Material*> materials;   ///< One per sub-mesh, first = the main one. Level data.
    /// Light the surface gives off by itself, added to its lit colour (a hit flash, a glowing pickup)
    /// [linear RGB, >= 0; 0 = none]. Level data. A glowing copy is drawn apart from its crowd; a model
    /// glows in every part.
    glm::vec3 emission{0.0f};

    /// The first material, or null.
    Material* material() const { return materials.empty() ? nullptr : materials.front(); }
    /// Makes `m` the first material (adding a slot when there is none).
    void setMaterial(Material* m);

    static constexpr const char* staticTypeName() { return "Renderer"; }
    static void describe(Schema<Renderer>& s);

protected:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine
