/*
 * Walks the scene's lists and tallies them into a local count, which then replaces the previous
 * frame's as a whole.
 */
#include "engine/render/NullRenderBackend.h"

#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"

namespace engine {

void NullRenderBackend::drawFrame(const RenderSystem& scene) {
    FrameCounts c;
    c.cameras = scene.cameras().size();
    for (const Renderer* r : scene.renderers()) {
        // A renderer is counted under the first type that matches, and one of neither type adds to
        // no count.
        if (const auto* m = dynamic_cast<const MeshRenderer*>(r)) {
            if (m->mesh() != nullptr) ++c.meshes;
        } else if (const auto* l = dynamic_cast<const LineRenderer*>(r)) {
            if (l->positionCount() >= 2) ++c.lines;
        }
    }
    for (const ParticleSystem* p : scene.particleSystems()) c.particles += p->particleCount();
    last_ = c;
    ++frames_;
}

}  // namespace engine
