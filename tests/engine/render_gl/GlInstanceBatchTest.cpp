// Crowds drawn in instanced runs: which items form a run, and that a crowd drawn that way gives the
// picture the one-by-one draws give, shadows, textures mapped by scale and mirrored copies included.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "GlFixture.h"
#include "engine/render/GlInstanceBatch.h"
#include "engine/render/Texture.h"

namespace {

using namespace engine;

class GlInstanceBatchTest : public gltest::GlFixture {};

TEST_F(GlInstanceBatchTest, RunsTakeTheItemsOfKeysSharedOftenEnoughAndLeaveTheRestInOrder) {
    GlInstanceBatch batch;
    int materialA = 0, materialB = 0;
    const GlInstanceBatch::Key a{7, &materialA, false}, b{7, &materialB, false}, mirrored{7, &materialA, true},
        alone{};
    // Items 0..9 in depth order: five of a, three of b (too few), two of a mirrored, one that must go alone.
    const std::vector<GlInstanceBatch::Key> keys = {a, b, a, alone, mirrored, a, b, a, b, a};
    std::vector<std::size_t> order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    batch.take(order, [&](std::size_t i) { return keys[i]; });

    ASSERT_EQ(batch.runs().size(), 1u);
    const GlInstanceBatch::Run& run = batch.runs()[0];
    EXPECT_EQ(run.key, a);
    ASSERT_EQ(run.count, 5u);
    const std::vector<std::size_t> inRun(batch.indices().begin() + static_cast<std::ptrdiff_t>(run.first),
                                         batch.indices().begin() + static_cast<std::ptrdiff_t>(run.first + run.count));
    EXPECT_EQ(inRun, (std::vector<std::size_t>{0, 2, 5, 7, 9})) << "a run keeps the depth order";
    EXPECT_EQ(order, (std::vector<std::size_t>{1, 3, 4, 6, 8})) << "the rest keep theirs";

    // Next frame, nothing shared: nothing is taken, and the last frame's runs are gone.
    std::vector<std::size_t> few = {0, 1, 3};
    batch.take(few, [&](std::size_t i) { return keys[i]; });
    EXPECT_TRUE(batch.runs().empty());
    EXPECT_TRUE(batch.indices().empty());
    EXPECT_EQ(few, (std::vector<std::size_t>{0, 1, 3}));
}

TEST_F(GlInstanceBatchTest, ACrowdDrawnInRunsLooksAsDrawnOneByOne) {
    makeCamera({0, 9, -9}, {0, 0, 0});
    std::unique_ptr<Mesh> cube = Mesh::box();
    std::unique_ptr<Mesh> ground = Mesh::plane(glm::vec2(14.0f));
    Texture skin;
    skin.setName("Skin");
    skin.width = skin.height = 16;
    skin.recipe = "checker base=#40a040 check=#205020 cells=4";
    Material& body = makeMaterial({1, 1, 1, 1});
    body.mainTexture = &skin;
    Material& horn = makeMaterial({0.9f, 0.85f, 0.6f, 1});
    Material& glass = makeMaterial({0.3f, 0.5f, 0.9f, 0.5f});
    makeModel("Ground", *ground, makeMaterial({0.7f, 0.7f, 0.7f, 1}));
    for (int i = 0; i < 24; ++i) {
        const float x = -5.0f + static_cast<float>(i % 6) * 2.0f, z = -3.0f + static_cast<float>(i / 6) * 2.0f;
        GameObject& z0 = makeModel("Zombie", *cube, body, {x, 0.95f, z});
        // Tall, thin and turned each its own way: the texture's repeats follow each copy's scale.
        z0.transform().setLocalScale({0.8f, 1.9f - 0.05f * static_cast<float>(i % 4), 0.55f});
        z0.transform().setRotation(glm::angleAxis(glm::radians(15.0f * static_cast<float>(i)), glm::vec3(0, 1, 0)));
        if (i % 3 == 0) makeModel("Horn", *cube, horn, {x, 2.1f, z}).transform().setLocalScale({0.15f, 0.35f, 0.15f});
    }
    // A mirrored copy turns its faces round, and see-through ones keep their own draws.
    for (float x : {-2.0f, 2.0f}) makeModel("Mirrored", *cube, body, {x, 0.7f, 4.4f}).transform().setLocalScale({-1.4f, 1.4f, 1.4f});
    for (int i = 0; i < 5; ++i) makeModel("Glass", *cube, glass, {-6.0f + 1.5f * static_cast<float>(i), 0.5f, 5.0f});

    backend->settings().instancing = false;
    const RgbaImage single = render();
    const GlRenderBackend::FrameStats one = backend->lastFrame();
    backend->settings().instancing = true;
    const RgbaImage batched = render();
    const GlRenderBackend::FrameStats runs = backend->lastFrame();

    EXPECT_EQ(one.instancedDraws, 0u);
    EXPECT_GE(runs.instancedDraws, 2u) << "the bodies and the horns";
    EXPECT_EQ(runs.meshDraws, one.meshDraws);
    EXPECT_EQ(runs.triangles, one.triangles);
    EXPECT_EQ(runs.shadowDraws, one.shadowDraws);
    int differing = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) differing += near(single.at(x, y), batched.at(x, y)) ? 0 : 1;
    }
    // Only the odd edge pixel where depth ties break another way.
    EXPECT_LE(differing, 30) << "of 19200";
    int crowd = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) crowd += near(batched.at(x, y), single.at(0, 0)) ? 0 : 1;
    }
    EXPECT_GT(crowd, 5000) << "something was drawn";
}

TEST_F(GlInstanceBatchTest, AFloorShowsWholeRepeatsInEveryRow) {
    // A floor 100 units wide with a texture that repeats every 8: 12.5 repeats, rounded once for the
    // whole face. A count worked out per pixel flips between 12 and 13 from row to row (from the error of
    // interpolation over a triangle that reaches far off screen) and shows as bands across the floor.
    makeCamera({0, 26, -10}, {0, 0, 5});
    std::unique_ptr<Mesh> cube = Mesh::box();
    Texture squares;
    squares.setName("Squares");
    squares.width = squares.height = 128;
    squares.recipe = "checker base=#ffffff check=#000000 cells=2";
    Material& floor = makeMaterial({1, 1, 1, 1});
    floor.mainTexture = &squares;
    for (int i = 0; i < 4; ++i) {
        makeModel("Floor", *cube, floor, {0.0f, -0.5f - 2.0f * static_cast<float>(i), 0.0f})
            .transform().setLocalScale({100.0f, 1.0f, 100.0f});
    }
    for (bool instancing : {false, true}) {
        SCOPED_TRACE(instancing ? "in one run" : "one by one");
        backend->settings().instancing = instancing;
        backend->settings().shadows = false;
        const RgbaImage img = render(320, 180);
        // Dark and light changes along each row: a count that grows slowly towards the far rows and jumps
        // only at a few rows along the squares' borders, not at every other row.
        auto changes = [&](int y) {
            int n = 0;
            for (int x = 1; x < 320; ++x) n += (img.at(x, y).r > 0.5f) != (img.at(x - 1, y).r > 0.5f) ? 1 : 0;
            return n;
        };
        int jumps = 0;
        for (int y = 11; y < 170; ++y) jumps += std::abs(changes(y) - changes(y - 1)) > 2 ? 1 : 0;
        EXPECT_LE(jumps, 20) << "of 159 rows";
    }
}

}  // namespace
