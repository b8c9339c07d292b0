/*
 * Checks the geometry rules that the built-in shapes, the combiner and the validator keep:
 * triangles that face outward, unit normals, arrays of matching size and indices in range.
 * expectClosedOutward holds the rules for closed shapes and serves both the primitives and the
 * mirrored result of a combine. Only the test that combines broken parts creates an engine,
 * because it reads the log.
 */
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Mesh.h"

namespace {

using engine::CombineInstance;
using engine::Mesh;

void expectNear(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

/// Every triangle of a closed convex mesh around the origin has area and faces away from the origin;
/// every vertex normal is unit length and points outward too.
void expectClosedOutward(const Mesh& m, const std::string& what) {
    // Validation comes first because the loops below index the positions without checks of their
    // own. A failed ASSERT leaves only this helper; the calling test goes on.
    std::string error;
    ASSERT_TRUE(m.validate(error)) << what << ": " << error;
    ASSERT_EQ(m.normals.size(), m.positions.size()) << what;
    ASSERT_EQ(m.uvs.size(), m.positions.size()) << what;
    ASSERT_GT(m.triangleCount(), 0u) << what;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const glm::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
        // The cross product points to the side from which the corners run counter-clockwise, and
        // its length is twice the area. Around the origin, a positive dot product with the
        // triangle's centre means that it faces outward.
        const glm::vec3 n = glm::cross(b - a, c - a);
        ASSERT_GT(glm::length(n), 1e-7f) << what << ": triangle " << i / 3 << " has no area";
        ASSERT_GT(glm::dot(n, (a + b + c) / 3.0f), 0.0f) << what << ": triangle " << i / 3 << " faces inward";
    }
    for (std::size_t v = 0; v < m.positions.size(); ++v) {
        ASSERT_NEAR(glm::length(m.normals[v]), 1.0f, 1e-4f) << what << ": normal " << v;
        // A vertex at the origin has no outward direction to compare with.
        if (glm::length(m.positions[v]) > 1e-6f) {
            ASSERT_GE(glm::dot(m.normals[v], m.positions[v]), 0.0f) << what << ": normal " << v << " points inward";
        }
    }
}

TEST(MeshTest, PrimitivesAreClosedOutwardFacingAndSizedAsAsked) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Mesh>()> make;
        glm::vec3 min, max;
    };
    // Sizes are full extents around the origin: the box {2, 4, 6} reaches 1, 2 and 3 from the
    // centre. A capsule's height includes its caps, so 3.0 spans y from -1.5 to 1.5.
    const Case cases[] = {
        {"box", [] { return Mesh::box({2, 4, 6}); }, {-1, -2, -3}, {1, 2, 3}},
        {"sphere", [] { return Mesh::sphere(1.5f, 16, 12); }, {-1.5f, -1.5f, -1.5f}, {1.5f, 1.5f, 1.5f}},
        {"sphere, fewest", [] { return Mesh::sphere(1.0f, 3, 2); }, {-1, -1, -1}, {1, 1, 1}},
        {"capsule", [] { return Mesh::capsule(0.5f, 3.0f, 16, 4); }, {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}},
        // Height equal to the diameter leaves the middle band empty: a sphere without zero-area triangles.
        {"capsule, no middle", [] { return Mesh::capsule(1.0f, 2.0f, 12, 3); }, {-1, -1, -1}, {1, 1, 1}},
        {"cylinder", [] { return Mesh::cylinder(0.5f, 2.0f, 20); }, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    };
    for (const Case& c : cases) {
        auto m = c.make();
        expectClosedOutward(*m, c.name);
        // Segment counts divisible by 4 put vertices on the axes; the others only bound them.
        const Mesh::Bounds b = m->bounds();
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(b.min[k], c.min[k] - 1e-4f) << c.name;
            EXPECT_LE(b.max[k], c.max[k] + 1e-4f) << c.name;
        }
        // Exact checks are limited to the sides that each shape here reaches. With 3 evenly spaced
        // segments the smallest sphere has a vertex at x = 1, but its other two lie at x = -0.5,
        // so the low x side is only bounded.
        EXPECT_NEAR(b.max.y, c.max.y, 1e-4f) << c.name;
        EXPECT_NEAR(b.min.y, c.min.y, 1e-4f) << c.name;
        EXPECT_NEAR(b.max.x, c.max.x, 1e-4f) << c.name;
    }
}

TEST(MeshTest, PlaneFacesUpWithTheAskedExtentAndQuadCount) {
    auto p = Mesh::plane({4, 2}, 3);
    std::string error;
    ASSERT_TRUE(p->validate(error)) << error;
    // Three quads a side share 4 x 4 = 16 vertices and make 3 x 3 x 2 = 18 triangles.
    EXPECT_EQ(p->vertexCount(), 16u);
    EXPECT_EQ(p->triangleCount(), 18u);
    expectNear(p->bounds().min, {-2, 0, -1});
    expectNear(p->bounds().max, {2, 0, 1});
    for (std::size_t i = 0; i < p->indices.size(); i += 3) {
        const glm::vec3 a = p->positions[p->indices[i]], b = p->positions[p->indices[i + 1]], c = p->positions[p->indices[i + 2]];
        EXPECT_GT(glm::cross(b - a, c - a).y, 0.0f) << "triangle " << i / 3;
    }
}

TEST(MeshTest, CombiningTwoMovedBoxesKeepsEveryVertexAndMovesTheBounds) {
    auto unit = Mesh::box();
    auto tall = Mesh::box({1, 2, 1});
    const glm::mat4 left = glm::translate(glm::mat4(1.0f), glm::vec3(-3, 0, 0));
    // Turned a quarter around z, the tall box lies along x; then it is lifted.
    const glm::mat4 lying = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(2, 5, 0)), glm::radians(90.0f), glm::vec3(0, 0, 1));

    auto combined = Mesh::combine({{unit.get(), left}, {tall.get(), lying}}, "Walls");
    EXPECT_EQ(combined->name(), "Walls");
    // A box has four vertices for each of its six faces, 24 in all, and 36 indices; two boxes
    // double both.
    EXPECT_EQ(combined->vertexCount(), 48u);
    EXPECT_EQ(combined->indices.size(), 72u);
    std::string error;
    ASSERT_TRUE(combined->validate(error)) << error;
    expectNear(combined->bounds().min, {-3.5f, -0.5f, -0.5f});
    expectNear(combined->bounds().max, {3.0f, 5.5f, 0.5f});

    // The second part's triangles point at its own, shifted vertices.
    for (std::size_t i = 36; i < 72; ++i) EXPECT_GE(combined->indices[i], 24) << i;
    // Normals turn with their part: the tall box's +y face now faces -x.
    expectNear(combined->normals[24 + 16], {-1, 0, 0});
}

TEST(MeshTest, CombineKeepsMirroredAndScaledPartsFrontFacingWithUnitNormals) {
    auto box = Mesh::box();
    // Mirroring one axis reverses the winding, so combine has to turn the triangles back to keep
    // them facing outward. The factor 3 on y would also change the length of normals that were not
    // made unit length again.
    const glm::mat4 mirror = glm::scale(glm::mat4(1.0f), glm::vec3(-1, 3, 1));
    auto combined = Mesh::combine({{box.get(), mirror}});
    expectClosedOutward(*combined, "mirrored box");
}

TEST(MeshTest, CombineGivesNormalsToPartsWithoutThemAndSkipsBrokenParts) {
    // The engine has to exist before combine runs, as its log is where the skipped part is
    // reported.
    engine::Engine e;
    e.log().setEcho(false);
    Mesh bare;
    bare.setName("Bare");
    // The edges (1, 0, 0) and (0, 0, -1) have the cross product (0, 1, 0), which is the normal
    // expected for this part below.
    bare.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}};
    bare.indices = {0, 1, 2};
    Mesh broken;
    broken.setName("Broken");
    broken.positions = {{0, 0, 0}};
    // Index 5 points past the single vertex, so this part fails validation.
    broken.indices = {0, 0, 5};
    auto box = Mesh::box();

    auto combined = Mesh::combine({{box.get(), glm::mat4(1.0f)}, {&broken, glm::mat4(1.0f)}, {nullptr, glm::mat4(1.0f)},
                                   {&bare, glm::mat4(1.0f)}});
    // 24 vertices come from the box and 3 from the bare part. The broken part and the null mesh
    // add none, so the bare part starts at vertex 24.
    EXPECT_EQ(combined->vertexCount(), 27u);
    std::string error;
    ASSERT_TRUE(combined->validate(error)) << error;
    for (std::size_t v = 24; v < 27; ++v) expectNear(combined->normals[v], {0, 1, 0});
    // The box kept its flat face normals.
    expectNear(combined->normals[0], {0, 0, 1});
    // Texture coordinates exist because the box has them; the bare part gets zeros.
    ASSERT_EQ(combined->uvs.size(), 27u);
    EXPECT_EQ(combined->uvs[26], glm::vec2(0.0f));

    bool named = false;
    for (const auto& line : e.log().drain()) named = named || line.find("Broken") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST(MeshTest, ValidateNamesTheMeshAndTheFault) {
    struct Case { const char* what; std::function<void(Mesh&)> breakIt; const char* mentions; };
    // Each case breaks one rule of a valid box with 24 vertices and 36 indices: 24 is the first
    // index past the end, and a 37th index leaves a triangle unfinished.
    const Case cases[] = {
        {"normals", [](Mesh& m) { m.normals.pop_back(); }, "normals"},
        {"uvs", [](Mesh& m) { m.uvs.push_back({}); }, "uvs"},
        {"partial triangle", [](Mesh& m) { m.indices.push_back(0); }, "triangles"},
        {"index too large", [](Mesh& m) { m.indices[4] = 24; }, "index 4"},
        {"negative index", [](Mesh& m) { m.indices[0] = -1; }, "index 0"},
    };
    for (const Case& c : cases) {
        auto m = Mesh::box();
        m->setName("Crate");
        c.breakIt(*m);
        std::string error;
        EXPECT_FALSE(m->validate(error)) << c.what;
        EXPECT_NE(error.find("Crate"), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.what << ": " << error;
    }
}

TEST(MeshTest, RecalculatedNormalsOfABoxPointOutAlongTheFaces) {
    auto m = Mesh::box();
    const auto flat = m->normals;
    const auto before = m->revision();
    // Clearing makes sure that the normals compared below were computed anew and are not the old
    // ones.
    m->normals.clear();
    m->recalculateNormals();
    EXPECT_GT(m->revision(), before);
    ASSERT_EQ(m->normals.size(), flat.size());
    // Each face has its own four vertices, so smooth normals equal the flat ones.
    for (std::size_t v = 0; v < flat.size(); ++v) expectNear(m->normals[v], flat[v]);
}

}  // namespace
