// The cost of drawing one 1280 x 720 frame through the GL backend into an offscreen framebuffer on this
// machine's GL (Mesa's llvmpipe here), the GPU's work included (each frame waits for it to finish):
//
//   Level1Fight    the first arena 25 s into a fight played by the autopilot (horde-sim bot, seed 3),
//                  with its HUD; skipped with the reason when the level does not load
//   Level1FightFlash the same at a scatter-gun shot beside a blast: two point lights at their brightest
//   HordeArena     the horde arena (Level8) in wave 39, its whole pool of 200 zombies out (the beasts
//                  with horns), 10 s into the autopilot's fight, the crowd then gathered round the
//                  character so that every zombie is in view and drawn; with and without instancing
//   GeneratedArena a scene built here with the arena's counts: a 60 x 60 floor, four walls, 20 crates,
//                  30 zombies (a third with horns), the character, three blood bursts, a scatter-shot
//                  line and a HUD of texts, a meter, a bar and six buttons
//
// Each is timed with and without the shadow map; ReadBack adds reading the picture back (what
// `horde-sim render` does once). Times are wall-clock, since the rasteriser works on threads of its own;
// each set-up runs five times, and the "min" line is the best of them. The target is at most 8 ms a frame.
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "autopilot/Autopilot.h"
#include "level/effects/MuzzleFlash.h"
#include "level/spawner/ZombieSpawner.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Gradient.h"
#include "engine/render/GlRenderBackend.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/PointLight.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderer.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

engine::OffscreenContext* context() {
    static std::string error;
    static std::unique_ptr<engine::OffscreenContext> ctx = engine::OffscreenContext::create(kWidth, kHeight, error);
    if (!ctx) throw std::runtime_error(error);
    return ctx.get();
}

/// Attaches a GL backend with the UI to `eng` and times frames of it.
void timeFrames(benchmark::State& state, engine::Engine& eng, bool readBack, bool instancing = true) {
    engine::OffscreenContext* ctx = context();
    ctx->makeCurrent();
    std::string error;
    auto made = engine::GlRenderBackend::create(error);
    if (!made) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::GlRenderBackend& backend = *made;
    engine::UiRenderer ui;
    backend.setOverlay(&ui);
    backend.setViewportSize(kWidth, kHeight);
    backend.settings().shadows = state.range(0) != 0;
    backend.settings().instancing = instancing;
    engine::RenderSystem& rs = eng.system<engine::RenderSystem>();
    rs.setBackend(std::move(made));
    eng.render();   // first uploads and recipe baking stay out of the timing
    ctx->finish();
    for (auto _ : state) {
        eng.render();
        if (readBack) benchmark::DoNotOptimize(ctx->readPixels());
        else ctx->finish();
    }
    const engine::GlRenderBackend::FrameStats s = backend.lastFrame();
    state.counters["meshes"] = static_cast<double>(s.meshDraws);
    state.counters["culled"] = static_cast<double>(s.culled);
    state.counters["shadowDraws"] = static_cast<double>(s.shadowDraws);
    state.counters["particles"] = static_cast<double>(s.particles);
    state.counters["instancedDraws"] = static_cast<double>(s.instancedDraws);
    state.counters["pointLights"] = static_cast<double>(s.pointLights);
    state.counters["lineSegments"] = static_cast<double>(s.lineSegments);
    state.counters["uiTriangles"] = static_cast<double>(s.overlayTriangles);
    rs.setBackend(nullptr);
}

/// The autopilot's Level1 fight, 25 s in (seed 3); null, with the benchmark skipped, when it cannot play.
std::unique_ptr<autopilot::Autopilot> level1Fight(benchmark::State& state) {
    try {
        autopilot::Autopilot::Options o;
        o.level = 1;
        o.seed = 3;
        o.seconds = 25.0;
        auto bot = std::make_unique<autopilot::Autopilot>(o);
        bot->run();
        return bot;
    } catch (const std::exception& e) {
        state.SkipWithError((std::string("Level1 does not play: ") + e.what()).c_str());
        return nullptr;
    }
}

void BM_Level1Fight(benchmark::State& state) {
    const std::unique_ptr<autopilot::Autopilot> bot = level1Fight(state);
    if (!bot) return;
    timeFrames(state, bot->engine(), false);
}

// The same fight at the moment of a scatter-gun shot beside a blast: the muzzle's light and a blast's
// light at their brightest, the floor and what stands near them drawn with the point lights.
void BM_Level1FightFlash(benchmark::State& state) {
    const std::unique_ptr<autopilot::Autopilot> bot = level1Fight(state);
    if (!bot) return;
    engine::GameObject* gun = engine::GameObject::find("BulletSpawn");
    MuzzleFlash* flash = gun ? gun->getComponent<MuzzleFlash>() : nullptr;
    engine::GameObject* character = engine::GameObject::find("Character");
    if (!flash || !character) {
        state.SkipWithError("Level1 has no BulletSpawn with a MuzzleFlash or no Character");
        return;
    }
    flash->fired("ShotGun");
    engine::GameObject* blast = engine::Engine::current().scenes().activeScene()->createObject("BenchBlast");
    blast->transform().setPosition(character->transform().position() + glm::vec3(3.0f, 1.2f, 2.0f));
    engine::PointLight& light = blast->addComponent<engine::PointLight>();
    light.color = {1.0f, 0.62f, 0.25f};
    light.intensity = 7.0f;
    light.range = 11.0f;
    timeFrames(state, bot->engine(), false);
}

void BM_HordeArena(benchmark::State& state) {
    std::unique_ptr<autopilot::Autopilot> bot;
    try {
        autopilot::Autopilot::Options o;
        o.level = 8;
        o.seed = 1;
        o.seconds = 10.0;
        bot = std::make_unique<autopilot::Autopilot>(o);
        // The late wave at once: the spawner's next wave is the 39th, 200 strong, the whole pool.
        engine::GameObject* poolObject = engine::GameObject::find("ZombiePool");
        ZombieSpawner* spawner = poolObject ? poolObject->getComponent<ZombieSpawner>() : nullptr;
        if (!spawner) throw std::runtime_error("no ZombiePool with a ZombieSpawner");
        spawner->CurrentWave = 38;
        spawner->SpawnWaves();
        bot->run();
    } catch (const std::exception& e) {
        state.SkipWithError((std::string("Level8 does not play: ") + e.what()).c_str());
        return;
    }
    // The crowd closes in on the character in rows: every zombie in view, each walking in its own pose.
    engine::GameObject* pool = engine::GameObject::find("ZombiePool");
    engine::GameObject* character = engine::GameObject::find("Character");
    if (!pool || !character) {
        state.SkipWithError("Level8 has no ZombiePool or Character");
        return;
    }
    const glm::vec3 centre = character->transform().position();
    int out = 0, beasts = 0;
    for (std::size_t i = 0; i < pool->transform().childCount(); ++i) {
        engine::GameObject& z = pool->transform().child(i)->gameObject();
        if (!z.activeSelf()) continue;
        const int row = out / 20, column = out % 20;
        const glm::vec3 at(centre.x - 12.0f + 1.2f * static_cast<float>(column) + 0.6f * static_cast<float>(row % 2), 0.0f,
                           centre.z - 5.0f + 1.3f * static_cast<float>(row));
        z.transform().setPosition(glm::length(at - glm::vec3(centre.x, 0.0f, centre.z)) < 1.5f ? at + glm::vec3(0, 0, 1.6f) : at);
        z.transform().lookAt({centre.x, 0.0f, centre.z});
        ++out;
        const engine::GameObject* horns = z.transform().childCount() > 2 ? &z.transform().child(2)->gameObject() : nullptr;
        if (horns && horns->activeSelf()) ++beasts;
    }
    state.counters["zombies"] = out;
    state.counters["beasts"] = beasts;
    timeFrames(state, bot->engine(), false, state.range(1) != 0);
}

/// The arena's counts in a scene of its own, so the cost can be followed whatever the level data does.
class GeneratedArena {
public:
    GeneratedArena() {
        eng.log().setEcho(false);
        eng.scenes().registerScene("Arena", [this](engine::Scene& s, std::string&) {
            build(s);
            return true;
        });
        eng.scenes().loadScene("Arena");
        // Bursts that stand still, as a frame caught mid-fight shows them.
        for (engine::ParticleSystem* ps : bursts) ps->emit(20);
    }

private:
    engine::Texture& texture(const char* name, int w, int h, const char* recipe) {
        textures.push_back(std::make_unique<engine::Texture>());
        engine::Texture& t = *textures.back();
        t.setName(name);
        t.width = w;
        t.height = h;
        t.recipe = recipe;
        return t;
    }
    engine::Material& material(glm::vec4 color, engine::Texture* tex = nullptr, const char* shader = "standard") {
        materials.push_back(std::make_unique<engine::Material>());
        materials.back()->color = color;
        materials.back()->mainTexture = tex;
        materials.back()->shader = shader;
        return *materials.back();
    }
    engine::GameObject& model(engine::Scene& s, engine::Transform* parent, glm::vec3 pos, glm::vec3 scale,
                              engine::Material& m) {
        engine::GameObject& o = *s.createObject("Model", parent);
        o.transform().setLocalPosition(pos);
        o.transform().setLocalScale(scale);
        o.addComponent<engine::MeshFilter>().mesh = cube.get();
        o.addComponent<engine::MeshRenderer>().setMaterial(&m);
        return o;
    }
    engine::GameObject& rect(engine::Scene& s, engine::GameObject& canvas, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
        engine::GameObject& o = *s.createObject("Widget", &canvas.transform());
        auto& rt = o.addComponent<engine::RectTransform>();
        rt.anchorMin = rt.anchorMax = rt.pivot = anchor;
        rt.anchoredPosition = pos;
        rt.sizeDelta = size;
        return o;
    }
    engine::Text& text(engine::GameObject& o, const char* s, int size) {
        auto& t = o.addComponent<engine::Text>();
        t.text = s;
        t.fontSize = size;
        t.color = {1, 1, 1, 1};
        return t;
    }

    void build(engine::Scene& s) {
        // The art of the first arena (content/assets/art.json).
        const glm::vec4 white(1.0f);
        engine::Material& floor = material(white, &texture("Tiles", 128, 128,
            "tiles base=#6b6358 grout=#48423b:0.06 cells=8 noise=0.12 seed=3"));
        engine::Material& wall = material(white, &texture("Bricks", 128, 64,
            "bricks base=#7a5a46 mortar=#4a3a30:0.08 rows=8 noise=0.1 seed=7"));
        engine::Material& crate = material(white, &texture("Crate", 64, 64,
            "planks base=#8a6436 grain=#5e4222:0.25 boards=4 frame=#4a3318 seed=9"));
        engine::Material& easy = material(white, &texture("Easy", 64, 64,
            "skin base=#6f8f55 mottle=#4f6b3c:0.35 scratches=#3a2a20:0.08 seed=11"));
        engine::Material& hard = material(white, &texture("Hard", 64, 64,
            "skin base=#8e3b2f mottle=#5c1f19:0.45 veins=#2b0f0c:0.12 seed=23"));
        engine::Material& horn = material({0.85f, 0.8f, 0.65f, 1});
        engine::Material& cloth = material(white, &texture("Cloth", 64, 64, "cloth base=#2f4f7f weave=#253f66:0.3 seed=5"));
        engine::Material& blood = material({0.55f, 0.02f, 0.02f, 1}, nullptr, "particle");
        engine::Material& shot = material({1, 1, 1, 1}, nullptr, "unlit");

        model(s, nullptr, {0, -0.5f, 0}, {60, 1, 60}, floor);
        model(s, nullptr, {0, 2, 30.5f}, {62, 4, 1}, wall);
        model(s, nullptr, {0, 2, -30.5f}, {62, 4, 1}, wall);
        model(s, nullptr, {30.5f, 2, 0}, {1, 4, 62}, wall);
        model(s, nullptr, {-30.5f, 2, 0}, {1, 4, 62}, wall);
        for (int i = 0; i < 20; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / 20.0f, r = i % 2 ? 9.0f : 20.0f;
            model(s, nullptr, {r * std::cos(a), 1, r * std::sin(a)}, {2, 2, 2}, crate);
        }
        engine::GameObject& character = *s.createObject("Character");
        character.transform().setPosition({0, 1.05f, -2});
        model(s, &character.transform(), {0, -0.1f, 0}, {0.8f, 1.7f, 0.5f}, cloth);
        for (int i = 0; i < 30; ++i) {
            engine::GameObject& z = *s.createObject("Zombie");
            const float a = 6.2831853f * static_cast<float>(i) / 30.0f, r = 4.0f + static_cast<float>(i % 5) * 3.0f;
            z.transform().setPosition({r * std::cos(a), 0, r * std::sin(a) - 2});
            z.transform().lookAt({0, 0, -2});
            const bool beast = i % 3 == 0;
            model(s, &z.transform(), {0, 0.95f, 0}, {0.8f, 1.9f, 0.55f}, beast ? hard : easy);
            if (beast) {
                model(s, &z.transform(), {-0.28f, 2.05f, 0.05f}, {0.12f, 0.35f, 0.12f}, horn);
                model(s, &z.transform(), {0.28f, 2.05f, 0.05f}, {0.12f, 0.35f, 0.12f}, horn);
            }
            if (i % 10 == 0) {
                engine::GameObject& p = *s.createObject("BloodParticle", &z.transform());
                p.transform().setLocalPosition({0, 1.3f, 0});
                auto& ps = p.addComponent<engine::ParticleSystem>();
                ps.playOnAwake = false;
                ps.startSize = 0.2f;
                ps.startSpeed = 3.0f;
                ps.startColor = {0.6f, 0.02f, 0.02f, 1};
                ps.maxParticles = 20;
                ps.material = &blood;
                bursts.push_back(&ps);
            }
        }
        engine::GameObject& gun = *s.createObject("BulletSpawn", &character.transform());
        auto& line = gun.addComponent<engine::LineRenderer>();
        line.width = 0.06f;
        line.setMaterial(&shot);
        ray = engine::Gradient::twoColor({1, 0.95f, 0.55f, 1}, {1, 0.55f, 0.1f, 0.6f}, "Ray");
        line.colorGradient = ray.get();
        for (int k = 0; k < 5; ++k) {
            line.positions.push_back({0, 1.3f, -1.25f});
            line.positions.push_back({-4.0f + 2.0f * static_cast<float>(k), 1.3f, 12.0f});
        }
        line.positions.push_back({0, 1.3f, -1.25f});

        engine::GameObject& cam = *s.createObject("MainCamera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0, 17, -12});
        cam.transform().lookAt({0, 0, -2});
        auto& c = cam.addComponent<engine::Camera>();
        c.fieldOfView = 50.0f;
        c.farClipPlane = 300.0f;

        engine::GameObject& canvas = *s.createObject("Canvas");
        canvas.addComponent<engine::Canvas>();
        text(rect(s, canvas, {0, 1}, {20, -20}, {240, 70}), "SCORE:\n120", 28);
        text(rect(s, canvas, {0.5f, 1}, {0, -50}, {120, 40}), "7", 32).alignment = engine::Text::Alignment::MiddleCenter;
        engine::GameObject& meter = rect(s, canvas, {0.5f, 1}, {0, -20}, {320, 24});
        meter.addComponent<engine::Slider>().setValue(0.6f);
        meter.addComponent<engine::Image>().color = {1, 0.75f, 0.1f, 1};
        auto& bar = rect(s, canvas, {0, 0}, {20, 20}, {300, 28}).addComponent<engine::Image>();
        bar.color = {0.85f, 0.1f, 0.1f, 1};
        bar.type = engine::Image::Type::Filled;
        bar.setFillAmount(0.7f);
        for (int i = 0; i < 6; ++i) {
            engine::GameObject& b = rect(s, canvas, {1, 0}, {-20.0f - 110.0f * static_cast<float>(i), 20}, {100, 60});
            b.addComponent<engine::Button>().interactable = i < 3;
            b.addComponent<engine::Image>().color = {0.25f, 0.3f, 0.4f, 0.9f};
            engine::GameObject& count = *s.createObject("Count", &b.transform());
            auto& rt = count.addComponent<engine::RectTransform>();
            rt.anchorMin = {0, 0};
            rt.anchorMax = {1, 1};
            rt.sizeDelta = {0, 0};
            text(count, "120", 22).alignment = engine::Text::Alignment::MiddleCenter;
        }
    }

    std::unique_ptr<engine::Mesh> cube = engine::Mesh::box();
    std::vector<std::unique_ptr<engine::Texture>> textures;
    std::vector<std::unique_ptr<engine::Material>> materials;
    std::unique_ptr<engine::Gradient> ray;
    std::vector<engine::ParticleSystem*> bursts;

public:
    engine::Engine eng;   // last: made after the assets its scene borrows, and gone before them
};

void BM_GeneratedArena(benchmark::State& state) {
    GeneratedArena arena;
    timeFrames(state, arena.eng, false);
}

void BM_GeneratedArenaReadBack(benchmark::State& state) {
    GeneratedArena arena;
    timeFrames(state, arena.eng, true);
}

}  // namespace

/// The fastest of the repetitions: on a machine shared with other work the rasteriser's threads lose time
/// to it, and the best run is the one nearest to the frame's own cost.
double fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

// Five runs of each set-up (the fight takes a while to play), 200 frames each.
BENCHMARK(BM_Level1Fight)->ArgName("shadows")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(200)
    ->Repetitions(5)->ComputeStatistics("min", fastest)->UseRealTime();
BENCHMARK(BM_Level1FightFlash)->ArgName("shadows")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200)
    ->Repetitions(5)->ComputeStatistics("min", fastest)->UseRealTime();
BENCHMARK(BM_HordeArena)->ArgNames({"shadows", "instancing"})->Args({1, 1})->Args({0, 1})->Args({1, 0})->Args({0, 0})
    ->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(5)->ComputeStatistics("min", fastest)->UseRealTime();
BENCHMARK(BM_GeneratedArena)->ArgName("shadows")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(200)
    ->Repetitions(5)->ComputeStatistics("min", fastest)->UseRealTime();
BENCHMARK(BM_GeneratedArenaReadBack)->ArgName("shadows")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200)
    ->Repetitions(5)->ComputeStatistics("min", fastest)->UseRealTime();

BENCHMARK_MAIN();
