/*
 * Keeps the lists of cameras, renderers, particle systems and lights that a replaceable backend
 * reads to draw a frame. Loading a scene makes the particle pools and grows the lists ahead of
 * play. After that, frameUpdate advances the particles and render hands the whole system to the
 * backend.
 */
#include "engine/render/RenderSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"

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
    // Null falls back to the null backend, so render() can use backend_ without a check.
    backend_ = backend ? std::move(backend) : std::make_unique<NullRenderBackend>();
}

void RenderSystem::sceneLoaded(Scene& scene) {
    std::size_t cameras = 0, renderers = 0, particles = 0;
    // Takes itself as a parameter because a lambda cannot call itself by name. Inactive objects
    // are visited too, as they may be activated later.
    const auto prepare = [&](GameObject& o, const auto& self) -> void {
        for (const auto& comp : o.components()) {
            if (auto* p = dynamic_cast<ParticleSystem*>(comp.get())) {
                p->ensurePool();
                ++particles;
            } else if (dynamic_cast<Renderer*>(comp.get())) {
                ++renderers;
            } else if (dynamic_cast<Camera*>(comp.get())) {
                ++cameras;
            }
        }
        Transform& t = o.transform();
        for (std::size_t i = 0; i < t.childCount(); ++i) self(t.child(i)->gameObject(), self);
    };
    for (std::size_t i = 0; i < scene.rootCount(); ++i) prepare(*scene.root(i), prepare);
    // Room for the entries present plus those counted: 3 cameras listed and 2 in the scene reserve
    // 5. One of this scene that is already listed counts twice, which only leaves spare capacity.
    cameras_.reserve(cameras_.size() + cameras);
    renderers_.reserve(renderers_.size() + renderers);
    particleSystems_.reserve(particleSystems_.size() + particles);
}

void RenderSystem::frameUpdate(float dt) {
    // Simulation never activates or deactivates anything, so the list holds still while it is walked.
    for (ParticleSystem* p : particleSystems_) p->simulate(dt);
}

void RenderSystem::render() { backend_->drawFrame(*this); }

}  // namespace engine
