/*
 * Builds small scenes, runs and draws frames through the null backend, and compares its counts
 * with what the scene holds. Another test swaps its own backend into the RenderSystem reached
 * through get() and out again. The last test needs no scene: it fills a local TypeRegistry and
 * looks the render types up by name.
 */
#include <memory>

#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTypes.h"

namespace {

using namespace engine;

class RenderSystemTest : public rendertest::RenderFixture {};

TEST_F(RenderSystemTest, TheNullBackendCountsFramesAndWhatTheyHold) {
    auto mesh = Mesh::box();
    make("MainCamera").addComponent<Camera>();
    GameObject& crate = make("Crate");
    crate.addComponent<MeshFilter>().mesh = mesh.get();
    crate.addComponent<MeshRenderer>();
    // A renderer without a mesh adds nothing to the mesh count, which stays at 1 for the crate.
    make("NoMesh").addComponent<MeshRenderer>();
    auto& line = make("Ray").addComponent<LineRenderer>();
    line.setPositionCount(2);
    GameObject& fx = make("Sparks");
    // The object is inactive while its particle system is set up, so the burst of 4 and the rate
    // of 0 are in place before it starts to play.
    fx.setActive(false);
    auto& ps = fx.addComponent<ParticleSystem>();
    ps.burstCount = 4;
    ps.emissionRate = 0.0f;
    fx.setActive(true);

    auto& backend = dynamic_cast<NullRenderBackend&>(RenderSystem::get().backend());
    EXPECT_STREQ(backend.name(), "null");
    engine.frame(0.02f);
    engine.render();
    engine.frame(0.02f);
    engine.render();
    // framesDrawn adds up over both renders, while lastFrame holds the latest alone: 1 mesh, not
    // 2.
    EXPECT_EQ(backend.framesDrawn(), 2u);
    EXPECT_EQ(backend.lastFrame().cameras, 1u);
    EXPECT_EQ(backend.lastFrame().meshes, 1u);
    EXPECT_EQ(backend.lastFrame().lines, 1u);
    EXPECT_EQ(backend.lastFrame().particles, 4u);

    line.setEnabled(false);
    crate.setActive(false);
    // No frame() runs in between, so switching things off must reach the very next draw.
    engine.render();
    EXPECT_EQ(backend.lastFrame().lines, 0u);
    EXPECT_EQ(backend.lastFrame().meshes, 0u);
    EXPECT_EQ(RenderSystem::get().renderers().size(), 1u);
}

TEST_F(RenderSystemTest, SettingNoBackendPutsTheNullOneBack) {
    struct Counting : RenderBackend {
        int* frames;
        explicit Counting(int* f) : frames(f) {}
        const char* name() const override { return "counting"; }
        void drawFrame(const RenderSystem&) override { ++*frames; }
    };
    // The backend is owned by the render system once set, so the count lives out here where the
    // test can still read it.
    int frames = 0;
    RenderSystem::get().setBackend(std::make_unique<Counting>(&frames));
    engine.render();
    EXPECT_EQ(frames, 1);
    RenderSystem::get().setBackend(nullptr);
    EXPECT_STREQ(RenderSystem::get().backend().name(), "null");
}

TEST(RenderTypesTest, LevelDataCanNameEveryRenderTypeAndMakeIt) {
    TypeRegistry registry;
    registerRenderTypes(registry);
    for (const char* name : {"Texture", "Material", "Mesh", "Sprite", "Gradient", "Camera", "MeshFilter", "MeshRenderer",
                             "ParticleSystem", "LineRenderer"}) {
        const TypeInfo* t = registry.find(name);
        ASSERT_NE(t, nullptr) << name;
        ASSERT_NE(t->create, nullptr) << name;
        // Holds when exactly one of the two flags is set.
        EXPECT_TRUE(t->isAsset != t->isComponent) << name;
    }
    const TypeInfo* lr = registry.find("LineRenderer");
    // Inherited from the renderer and the component: shared material slots and the enabled flag.
    EXPECT_NE(lr->findField("materials"), nullptr);
    EXPECT_NE(lr->findField("enabled"), nullptr);
    EXPECT_TRUE(lr->isA(typeOf<Renderer>()));
    EXPECT_EQ(registry.find("Material")->findField("mainTexture")->kind, FieldKind::Asset);
}

}  // namespace
