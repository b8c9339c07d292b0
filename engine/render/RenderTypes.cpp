/*
 * Adds the render types to a type registry in chained calls, the one place where the two meet.
 */
#include "engine/render/RenderTypes.h"

#include "engine/core/TypeInfo.h"
#include "engine/render/Camera.h"
#include "engine/render/Gradient.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelRig.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PointLight.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace engine {

// Each type is a template argument, so a new one needs its include above and its own add here.
// Renderer, the shared base, has no entry.
void registerRenderTypes(TypeRegistry& registry) {
    registry.add<Texture>().add<Material>().add<Mesh>().add<Sprite>().add<Gradient>();
    registry.add<Camera>().add<MeshFilter>().add<MeshRenderer>().add<ParticleSystem>().add<LineRenderer>();
    registry.add<ModelRig>().add<PointLight>();
}

}  // namespace engine
