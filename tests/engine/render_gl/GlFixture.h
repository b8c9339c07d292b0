#pragma once
// A GL context shared by a test suite (skipped cleanly when none can be made), and per test an engine
// with one live scene whose render system draws through the GL backend.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderBackend.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RgbaImage.h"

namespace gltest {

class GlFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!context()) context() = engine::OffscreenContext::create(64, 64, contextError());
    }
    static void TearDownTestSuite() { context().reset(); }

    void SetUp() override {
        if (!context()) GTEST_SKIP() << "no GL context: " << contextError();
        context()->makeCurrent();
        eng = std::make_unique<engine::Engine>();
        eng->log().setEcho(false);
        eng->scenes().registerScene("Test", [](engine::Scene&, std::string&) { return true; });
        eng->scenes().loadScene("Test");
        scene = eng->scenes().activeScene();
        ASSERT_NE(scene, nullptr);
        std::string error;
        auto made = engine::GlRenderBackend::create(error);
        ASSERT_NE(made, nullptr) << error;
        backend = made.get();
        // Plain pictures, so a pixel's colour tells what was drawn there.
        backend->settings().vignette = 0.0f;
        backend->settings().fogDensity = 0.0f;
        engine::RenderSystem::get().setBackend(std::move(made));
    }

    void TearDown() override {
        // The backend's GL objects go while the context is still current.
        scene = nullptr;
        backend = nullptr;
        eng.reset();
    }

    /// Where a world point lands in the picture [pixels, rows from the top].
    static glm::ivec2 project(const engine::Camera& cam, glm::vec3 p, int w, int h) {
        const glm::vec4 clip = cam.projectionMatrix(static_cast<float>(w) / static_cast<float>(h)) * cam.viewMatrix() * glm::vec4(p, 1.0f);
        const glm::vec3 ndc = glm::vec3(clip) / clip.w;
        return {static_cast<int>((ndc.x * 0.5f + 0.5f) * static_cast<float>(w)),
                static_cast<int>((0.5f - ndc.y * 0.5f) * static_cast<float>(h))};
    }
    static float brightness(glm::vec4 c) { return c.r + c.g + c.b; }

    engine::GameObject& make(const std::string& name, engine::GameObject* parent = nullptr) {
        return *scene->createObject(name, parent ? &parent->transform() : nullptr);
    }

    /// A camera at `position` looking at `target`, clearing to `clear`.
    engine::Camera& makeCamera(glm::vec3 position, glm::vec3 target, glm::vec4 clear = {0.1f, 0.1f, 0.1f, 1.0f}) {
        engine::GameObject& o = make("MainCamera");
        o.setTag("MainCamera");
        o.transform().setPosition(position);
        o.transform().lookAt(target);
        auto& cam = o.addComponent<engine::Camera>();
        cam.clearColor = clear;
        return cam;
    }

    /// A material owned by the fixture.
    engine::Material& makeMaterial(glm::vec4 color, const std::string& shader = "standard") {
        materials.push_back(std::make_unique<engine::Material>());
        materials.back()->color = color;
        materials.back()->shader = shader;
        return *materials.back();
    }

    /// An object showing `mesh` with `material`.
    engine::GameObject& makeModel(const std::string& name, engine::Mesh& mesh, engine::Material& material,
                                  glm::vec3 position = glm::vec3(0.0f)) {
        engine::GameObject& o = make(name);
        o.transform().setPosition(position);
        o.addComponent<engine::MeshFilter>().mesh = &mesh;
        o.addComponent<engine::MeshRenderer>().setMaterial(&material);
        return o;
    }

    /// Draws one frame at w x h and reads it back.
    engine::RgbaImage render(int w = 160, int h = 120) {
        std::string error;
        EXPECT_TRUE(context()->resize(w, h, error)) << error;
        context()->makeCurrent();
        backend->setViewportSize(w, h);
        eng->render();
        return context()->readPixels();
    }

    static bool near(glm::vec4 a, glm::vec4 b, float tolerance = 3.0f / 255.0f) {
        for (int i = 0; i < 4; ++i) {
            if (std::abs(a[i] - b[i]) > tolerance) return false;
        }
        return true;
    }

    /// Pixels of [x0, x1) x [y0, y1) (rows from the top) that differ from `c`.
    static int countDiffering(const engine::RgbaImage& img, glm::vec4 c, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) n += near(img.at(x, y), c, 8.0f / 255.0f) ? 0 : 1;
        }
        return n;
    }

    static std::unique_ptr<engine::OffscreenContext>& context() {
        static std::unique_ptr<engine::OffscreenContext> ctx;
        return ctx;
    }
    static std::string& contextError() {
        static std::string error;
        return error;
    }

    std::unique_ptr<engine::Engine> eng;
    engine::Scene* scene = nullptr;
    engine::GlRenderBackend* backend = nullptr;
    std::vector<std::unique_ptr<engine::Material>> materials;
};

}  // namespace gltest
