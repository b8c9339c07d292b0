/*
 * Renders small scenes offscreen and checks chosen pixels together with the backend's frame
 * counters. A test builds its camera and objects through the fixture, calls render(), and reads
 * either the image centre or the pixel that project() finds for a known world point. Several tests
 * then change a setting, material or component and render the same scene again, to see that the
 * change shows. The counters from lastFrame() belong to the latest render, so they are read before
 * the next one.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "GlFixture.h"
#include "engine/render/Gradient.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"

namespace {

using namespace engine;

class GlRenderBackendTest : public gltest::GlFixture {
protected:
    // Edges of 1.5 put the faces 0.75 from the centre, which is where the sample points on the box
    // come from.
    std::unique_ptr<Mesh> box = Mesh::box(glm::vec3(1.5f));
    std::unique_ptr<Mesh> ground = Mesh::plane(glm::vec2(10.0f));
};

TEST_F(GlRenderBackendTest, ALitBoxCoversItsPixelsAndTheFacesTowardsTheSunAreBrighter) {
    const glm::vec4 clear{0.1f, 0.1f, 0.1f, 1.0f};
    Camera& cam = makeCamera({3, 3, 5}, {0, 0, 0}, clear);
    makeModel("Box", *box, makeMaterial({0.9f, 0.2f, 0.2f, 1.0f}));
    const RgbaImage img = render();

    EXPECT_TRUE(near(img.at(0, 0), clear)) << "the corner shows the clear colour";
    EXPECT_TRUE(near(img.at(159, 119), clear));
    // The centres of the top and +z faces. The eye at (3, 3, 5) sees both, so neither sample is
    // hidden by another part of the box.
    const glm::ivec2 top = project(cam, {0, 0.75f, 0}, 160, 120);
    const glm::ivec2 front = project(cam, {0, 0, 0.75f}, 160, 120);
    const glm::vec4 topColor = img.at(top.x, top.y), frontColor = img.at(front.x, front.y);
    EXPECT_FALSE(near(topColor, clear));
    EXPECT_GT(topColor.r, topColor.g + 0.2f) << "the material's red shows";
    // The sun comes from above (and a little from +x, +z): the top catches more of it than the +z side.
    EXPECT_GT(brightness(topColor), brightness(frontColor) + 0.1f);
    EXPECT_EQ(backend->lastFrame().meshDraws, 1u);
    // Six faces of two triangles each.
    EXPECT_EQ(backend->lastFrame().triangles, 12u);
}

TEST_F(GlRenderBackendTest, APlaneShowsFromItsFrontAndIsCulledFromBehind) {
    // Catches a backend that takes the wrong winding as the front: the mirrored view turns it round.
    const glm::vec4 clear{0.0f, 0.0f, 0.3f, 1.0f};
    makeModel("Ground", *ground, makeMaterial({0.8f, 0.8f, 0.8f, 1.0f}));
    struct Case { glm::vec3 eye; bool visible; };
    // The eye is a hair off the vertical axis because a look-at straight along the up direction
    // has no defined roll.
    for (const Case& c : {Case{{0, 6, -0.01f}, true}, Case{{0, -6, -0.01f}, false}}) {
        // Each case makes its own camera and destroys it at the end of the pass, so the next case
        // is not rendered with the earlier eye still in the scene.
        GameObject& camObject = make("Eye");
        camObject.transform().setPosition(c.eye);
        camObject.transform().lookAt({0, 0, 0});
        camObject.addComponent<Camera>().clearColor = clear;
        const RgbaImage img = render();
        // The camera looks at the origin, so the image centre (80, 60) shows the plane if it is
        // drawn and the clear colour if it is culled.
        EXPECT_EQ(!near(img.at(80, 60), clear), c.visible) << "eye at y " << c.eye.y;
        GameObject::destroy(&camObject);
    }
}

TEST_F(GlRenderBackendTest, ABoxCastsItsShadowOnTheGroundBelowOnlyWithShadowsOn) {
    // Light straight down puts the shadow directly under the box, around the origin, so the sample
    // points need no slanted offset.
    backend->settings().lightDirection = {0.0f, -1.0f, 0.0f};
    Camera& cam = makeCamera({0, 8, -6}, {0, 0, 0});
    makeModel("Ground", *ground, makeMaterial({0.9f, 0.9f, 0.9f, 1.0f}));
    makeModel("Floating", *box, makeMaterial({0.3f, 0.6f, 0.3f, 1.0f}), {0, 2, 0});
    // The box must not hide this point from the camera. The sight line from (0, 8, -6) passes the
    // box's heights, 1.25 to 2.75, at z between about -0.9 and -2.1, just in front of its near
    // face at z -0.75.
    const glm::ivec2 below = project(cam, {0, 0, 0}, 160, 120);
    const glm::ivec2 open = project(cam, {3.5f, 0, 0}, 160, 120);

    const RgbaImage shadowed = render();
    EXPECT_LT(brightness(shadowed.at(below.x, below.y)), brightness(shadowed.at(open.x, open.y)) - 0.5f);
    EXPECT_GT(backend->lastFrame().shadowDraws, 0u);

    backend->settings().shadows = false;
    const RgbaImage plain = render();
    // Without shadows a directional light falls equally on the whole flat ground, so the two
    // points should match.
    EXPECT_NEAR(brightness(plain.at(below.x, below.y)), brightness(plain.at(open.x, open.y)), 0.03f);
    EXPECT_EQ(backend->lastFrame().shadowDraws, 0u);
}

TEST_F(GlRenderBackendTest, NewPixelsRecipesAndSwappedMainTexturesShowOnTheNextFrame) {
    makeCamera({0, 6, -0.01f}, {0, 0, 0});
    // Unlit and white, so the pixel is the texture's own colour and can be compared exactly, with
    // no sun or shadow in it.
    Material& mat = makeMaterial({1, 1, 1, 1}, "unlit");
    makeModel("Ground", *ground, mat);
    Texture painted;
    painted.setName("Painted");
    auto fill = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        // Four RGBA texels of 2 x 2. Starting from 255 leaves each alpha opaque, as the loop
        // writes only the three colour bytes.
        std::vector<std::uint8_t> px(16, 255);
        for (std::size_t i = 0; i < 16; i += 4) {
            px[i] = r;
            px[i + 1] = g;
            px[i + 2] = b;
        }
        return px;
    };
    ASSERT_TRUE(painted.setPixels(2, 2, fill(255, 0, 0)));
    mat.mainTexture = &painted;
    EXPECT_TRUE(near(render().at(80, 60), {1, 0, 0, 1}));

    // Same texture object, new pixels: the revision tells the backend to upload again.
    ASSERT_TRUE(painted.setPixels(2, 2, fill(0, 0, 255)));
    EXPECT_TRUE(near(render().at(80, 60), {0, 0, 1, 1}));

    // Another texture, given by a recipe only (a zombie skin swapped on the shared material).
    Texture recipe;
    recipe.setName("Green");
    // Only a size and a recipe are given and setPixels is never called, so the green on screen has
    // to come from baking the recipe.
    recipe.width = recipe.height = 4;
    recipe.recipe = "solid base=#00ff00";
    mat.mainTexture = &recipe;
    EXPECT_TRUE(near(render().at(80, 60), {0, 1, 0, 1}));
    EXPECT_FALSE(recipe.hasPixels()) << "baking for the GPU leaves the asset as it was";
}

TEST_F(GlRenderBackendTest, ALineIsDrawnInItsGradientColoursFromStartToEnd) {
    const glm::vec4 clear{0.0f, 0.0f, 0.0f, 1.0f};
    Camera& cam = makeCamera({0, 0, -5}, {0, 0, 0}, clear);
    GameObject& o = make("Gun");
    auto& line = o.addComponent<LineRenderer>();
    line.width = 0.3f;
    line.setPositionCount(2);
    line.setPosition(0, {-2, 0, 0});
    line.setPosition(1, {2, 0, 0});
    auto gradient = Gradient::twoColor({1, 0, 0, 1}, {0, 0, 1, 1}, "Ray");
    // The line gets a bare pointer; the local gradient keeps the object alive through both
    // renders.
    line.colorGradient = gradient.get();
    const RgbaImage img = render();

    // Sampled 0.2 in from each end to stay on the strip. Along the 4 unit line that is 5% of the
    // way, so about 0.95 of the end's own colour and 0.05 of the other, inside the 0.8 and 0.2
    // limits.
    const glm::ivec2 start = project(cam, {-1.8f, 0, 0}, 160, 120);
    const glm::ivec2 end = project(cam, {1.8f, 0, 0}, 160, 120);
    const glm::ivec2 mid = project(cam, {0, 0, 0}, 160, 120);
    const glm::vec4 s = img.at(start.x, start.y), e = img.at(end.x, end.y), m = img.at(mid.x, mid.y);
    EXPECT_GT(s.r, 0.8f);
    EXPECT_LT(s.b, 0.2f);
    EXPECT_GT(e.b, 0.8f);
    EXPECT_LT(e.r, 0.2f);
    EXPECT_NEAR(m.r, 0.5f, 0.1f) << "half way, half of each";
    EXPECT_NEAR(m.b, 0.5f, 0.1f);
    EXPECT_TRUE(near(img.at(mid.x, mid.y - 20), clear)) << "the strip is only as wide as the line";
    EXPECT_EQ(backend->lastFrame().lineSegments, 1u);

    // A disabled line renderer (the gun between shots) draws nothing.
    line.setEnabled(false);
    EXPECT_TRUE(near(render().at(mid.x, mid.y), clear));
}

TEST_F(GlRenderBackendTest, ParticlesShowAsDiscsInTheirColourTimesTheirMaterial) {
    const glm::vec4 clear{0.0f, 0.0f, 0.0f, 1.0f};
    makeCamera({0, 0, -5}, {0, 0, 0}, clear);
    GameObject& o = make("Blood");
    auto& ps = o.addComponent<ParticleSystem>();
    // With no playing on awake, the particles come from emit(3) alone, which is what makes the
    // count of 3 below exact.
    ps.playOnAwake = false;
    ps.startSpeed = 0.0f;
    ps.startSize = 2.0f;
    ps.startColor = {0.2f, 1.0f, 0.2f, 1.0f};
    Material& tint = makeMaterial({1.0f, 0.5f, 1.0f, 1.0f}, "particle");
    ps.material = &tint;
    ps.emit(3);
    const RgbaImage img = render();
    const glm::vec4 c = img.at(80, 60);
    // Green is 1.0 x 0.5 = 0.5 and red 0.2 x 1.0 = 0.2, so green also passes the check for more
    // than twice red. The three particles are opaque, and their colours must not add up where they
    // overlap.
    EXPECT_NEAR(c.g, 0.5f, 0.05f) << "particle green x material green";
    EXPECT_GT(c.g, c.r * 2.0f);
    EXPECT_TRUE(near(img.at(80, 60 - 40), clear)) << "a disc of size 2, not a full-screen quad";
    EXPECT_EQ(backend->lastFrame().particles, 3u);
}

TEST_F(GlRenderBackendTest, ObjectsBehindTheCameraAreCulled) {
    makeCamera({0, 0, -5}, {0, 0, 0});
    makeModel("Ahead", *box, makeMaterial({1, 1, 1, 1}));
    // The camera at z -5 looks towards +z, so this box is 15 units behind it, while the other sits
    // 5 ahead at the origin. Each box lands in exactly one counter, drawn or culled.
    makeModel("Behind", *box, makeMaterial({1, 1, 1, 1}), {0, 0, -20});
    render();
    EXPECT_EQ(backend->lastFrame().meshDraws, 1u);
    EXPECT_EQ(backend->lastFrame().culled, 1u);
}

}  // namespace
