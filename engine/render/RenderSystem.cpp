#include "engine/render/RenderSystem.h"

#include "engine/render/NullRenderBackend.h"
#include "engine/render/ParticleSystem.h"

namespace engine {

RenderSystem::RenderSystem() : backend_(std::make_unique<NullRenderBackend>()) {
    cameras_.reserve(8);
    renderers_.reserve(512);
    particleSystems_.reserve(128);
    pointLights_.reserve(64);
}

RenderSystem::~RenderSystem() = default;

RenderSystem& RenderSystem::get() { return Engine::current().system<RenderSystem>(); }

RenderSystem* RenderSystem::find() {
    Engine* e = Engine::currentOrNull();
    return e ? e->findSystem<RenderSystem>() : nullptr;
}

void RenderSystem::setBackend(std::unique_ptr<RenderBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<NullRenderBackend>();
}

void RenderSystem::frameUpdate(float dt) {
    // Simulation never activates or deactivates anything, so the list holds still while it is walked.
    for (ParticleSystem* p : particleSystems_) p->simulate(dt);
}

void RenderSystem::render() { backend_->drawFrame(*this); }

}  // namespace engine
