#pragma once
#include <glm/vec3.hpp>

#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"

namespace engine {

// Draws the mesh of the MeshFilter beside it with its materials (material i for sub-mesh i; one
// sub-mesh today).
class MeshRenderer : public Renderer {
    HORDE_TYPE(MeshRenderer)
public:
    /// The mesh of the object's MeshFilter, or null.
    Mesh* mesh() const;

    static void describe(Schema<MeshRenderer>& s);
};

}  // namespace engine
