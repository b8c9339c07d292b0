/*
 * Looks up the mesh through the neighbouring MeshFilter on each call, so a swapped mesh shows at
 * once.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"

namespace engine {

Mesh* MeshRenderer::mesh() const {
    const MeshFilter* f = getComponent<MeshFilter>();
    return f ? f->mesh : nullptr;
}

void MeshRenderer::describe(Schema<MeshRenderer>& s) {
    s.inherit<Renderer>();
}

}  // namespace engine
