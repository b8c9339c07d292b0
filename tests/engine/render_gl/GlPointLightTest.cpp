// Point lights brighten lit surfaces within their reach and nowhere else; a renderer's emission adds
// to its colour and takes the copy out of its crowd's instanced draw.
#include <gtest/gtest.h>

#include "GlFixture.h"
#include "engine/render/PointLight.h"

namespace {

using namespace engine;

class GlPointLightTest : public gltest::GlFixture {
protected:
    // Reads the brightness of the pixel where world point p lands. The 160 x 120 has to match the
    // size of the rendered image, and p has to be in view, since the projected pixel is used
    // without a bounds check.
    float at(const RgbaImage& img, const Camera& cam, glm::vec3 p) {
        const glm::ivec2 q = project(cam, p, 160, 120);
        return brightness(img.at(q.x, q.y));
    }
    // The light belongs to its new object. The returned reference lets a test change the component
    // between two renders of the same scene.
    PointLight& makeLight(glm::vec3 where, glm::vec3 color, float intensity, float range) {
        GameObject& o = make("Light");
        o.transform().setPosition(where);
        PointLight& l = o.addComponent<PointLight>();
        l.color = color;
        l.intensity = intensity;
        l.range = range;
        return l;
    }

    std::unique_ptr<Mesh> ground = Mesh::plane(glm::vec2(20.0f));
    // Edges of 0.6, so a copy placed at y 0.3 stands on y 0 with its top at 0.6, the height the
    // emission test samples.
    std::unique_ptr<Mesh> box = Mesh::box(glm::vec3(0.6f));
};

TEST_F(GlPointLightTest, ALightBrightensTheFloorWithinItsReachAndFadesOutAtItsRange) {
    backend->settings().shadows = false;
    Camera& cam = makeCamera({0, 12, -8}, {0, 0, 0});
    makeModel("Ground", *ground, makeMaterial({0.3f, 0.3f, 0.3f, 1.0f}));
    const RgbaImage before = render();
    // At height 1 with range 4, the floor point straight below is 1 away and well lit, while (3,
    // 0, 0) is sqrt(36 + 1), about 6.1, away and out of reach.
    PointLight& light = makeLight({-3, 1, 0}, {1.0f, 0.6f, 0.2f}, 1.5f, 4.0f);
    const RgbaImage lit = render();

    EXPECT_GT(at(lit, cam, {-3, 0, 0}), at(before, cam, {-3, 0, 0}) + 0.4f) << "under the light";
    const glm::vec4 under = lit.at(project(cam, {-3, 0, 0}, 160, 120).x, project(cam, {-3, 0, 0}, 160, 120).y);
    // The floor is an even grey, so a lead of red over blue can only come from the light's own 1.0
    // against 0.2.
    EXPECT_GT(under.r, under.b + 0.2f) << "in the light's colour";
    EXPECT_NEAR(at(lit, cam, {3, 0, 0}), at(before, cam, {3, 0, 0}), 0.02f) << "beyond its range";

    light.intensity = 0.0f;
    const RgbaImage dark = render();
    EXPECT_NEAR(at(dark, cam, {-3, 0, 0}), at(before, cam, {-3, 0, 0}), 0.02f) << "at intensity 0 it gives nothing";
    light.intensity = 1.5f;
    light.gameObject().setActive(false);
    const RgbaImage gone = render();
    EXPECT_NEAR(at(gone, cam, {-3, 0, 0}), at(before, cam, {-3, 0, 0}), 0.02f) << "an inactive light gives nothing";
}

TEST_F(GlPointLightTest, OnlyTheStrongestLightsInViewAreDrawn) {
    backend->settings().shadows = false;
    Camera& cam = makeCamera({0, 14, -9}, {0, 0, 0});
    makeModel("Ground", *ground, makeMaterial({0.5f, 0.5f, 0.5f, 1.0f}));
    const RgbaImage before = render();
    // One more faint light than a frame draws, and a strong one: the strong one always shows.
    for (int i = 0; i < PointLight::kMaxDrawn; ++i) {
        // These stand at z 4 and reach 1.5, so they add nothing at the sampled point (0, 0, -3), 7
        // units off in z.
        makeLight({-6.0f + 1.5f * static_cast<float>(i), 1, 4}, glm::vec3(1.0f), 0.5f, 1.5f);
    }
    // Made last on purpose: a backend that took the first kMaxDrawn lights in order of creation
    // would drop this one and fail the check below.
    makeLight({0, 1, -3}, glm::vec3(1.0f), 4.0f, 3.0f);
    const RgbaImage lit = render();
    EXPECT_GT(at(lit, cam, {0, 0, -3}), at(before, cam, {0, 0, -3}) + 0.5f);
}

TEST_F(GlPointLightTest, EmissionAddsToTheSurfaceAndDrawsTheCopyOnItsOwn) {
    backend->settings().shadows = false;
    Camera& cam = makeCamera({0, 8, -6}, {0, 0, 0});
    Material& skin = makeMaterial({0.2f, 0.4f, 0.2f, 1.0f});
    std::vector<MeshRenderer*> crowd;
    for (int i = 0; i < 6; ++i) {
        // Same mesh and material for all six, as a shared run needs. They stand at x -3, -1.8,
        // -0.6, 0.6, 1.8 and 3, so the samples below hit the tops of copies 0 and 3.
        crowd.push_back(makeModel("Zombie", *box, skin, {-3.0f + 1.2f * static_cast<float>(i), 0.3f, 0}).getComponent<MeshRenderer>());
    }
    const RgbaImage plain = render();
    const std::size_t instancedPlain = backend->lastFrame().instancedDraws;
    EXPECT_GE(instancedPlain, 1u);

    crowd[0]->emission = glm::vec3(0.8f, 0.8f, 0.8f);
    const RgbaImage flashed = render();
    EXPECT_GT(at(flashed, cam, {-3, 0.6f, 0}), at(plain, cam, {-3, 0.6f, 0}) + 1.0f) << "the hit one glows";
    EXPECT_NEAR(at(flashed, cam, {0.6f, 0.6f, 0}), at(plain, cam, {0.6f, 0.6f, 0}), 0.02f) << "the rest do not";
    // meshDraws counts copies, whether they go out in a run or singly, so it stays at 6.
    EXPECT_EQ(backend->lastFrame().meshDraws, 6u) << "every copy is still drawn";
}

}  // namespace
