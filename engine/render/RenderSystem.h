#pragma once
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/render/RenderBackend.h"

namespace engine {

class Camera;
class Renderer;
class ParticleSystem;
class PointLight;

// The engine's rendering: the components to draw and the backend that draws them. Cameras, renderers,
// particle systems and point lights enter its lists when they become active and enabled and leave when they stop
// being so, in that order; the lists only borrow them. Each frame, after every update, it simulates the
// particles on game time; `render` hands the whole to the backend, which it owns (the null backend
// until another is set).
class RenderSystem : public EngineSystem {
public:
    RenderSystem();
    ~RenderSystem() override;

    /// The render system of the current engine, made on first use.
    static RenderSystem& get();
    /// The same, or null when there is no engine or no render system yet.
    static RenderSystem* find();

    /// Takes ownership of `backend`; null puts the null backend back.
    void setBackend(std::unique_ptr<RenderBackend> backend);
    RenderBackend& backend() { return *backend_; }
    const RenderBackend& backend() const { return *backend_; }

    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<Renderer*>& renderers() const { return renderers_; }
    const std::vector<ParticleSystem*>& particleSystems() const { return particleSystems_; }
    const std::vector<PointLight*>& pointLights() const { return pointLights_; }

    /// Random draws for visual effects only, apart from the game's generator so that effects never
    /// change the course of a seeded run.
    Random& effectsRandom() { return effectsRandom_; }

    void frameUpdate(float dt) override;
    void render() override;
    /// Every particle system of the scene, the inactive ones of its pools included, takes its particle
    /// room now, and the lists take room for everything the scene may switch on: a member's first time in
    /// play then takes nothing from the heap.
    void sceneLoaded(Scene& scene) override;

private:
    friend class Camera;
    friend class Renderer;
    friend class ParticleSystem;
    friend class PointLight;

    std::unique_ptr<RenderBackend> backend_;
    std::vector<Camera*> cameras_;
    std::vector<Renderer*> renderers_;
    std::vector<ParticleSystem*> particleSystems_;
    std::vector<PointLight*> pointLights_;
    Random effectsRandom_{0x5eed};
};

}  // namespace engine
