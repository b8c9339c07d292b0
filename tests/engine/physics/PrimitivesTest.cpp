// The closed-form ray and sphere tests of the three primitives, on their own: each case is one shape, one
// ray or sphere, and the exact answer worked out by hand.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/physics/PhysicsPrimitives.h"

using engine::Collider;
namespace prim = engine::primitives;

namespace {

using Kind = Collider::Shape::Kind;

// What half means depends on the kind. A box takes its three half sizes, a sphere its radius in
// all three, and a capsule {radius, half height, radius}, where the half height includes the round
// cap: {0.5, 2, 0.5} has a straight part from -1.5 to 1.5.
Collider::Shape shape(Kind kind, glm::vec3 half) {
    Collider::Shape s;
    s.kind = kind;
    s.halfExtents = half;
    return s;
}

// Without an axis and an angle the shape is only moved, not turned. The angle is given in degrees
// and converted here, as btQuaternion takes radians.
btTransform pose(btVector3 origin, btVector3 axis = btVector3(0, 1, 0), float degrees = 0.0f) {
    return btTransform(btQuaternion(axis, btRadians(degrees)), origin);
}

// One ray against one shape. The origin, the direction and the expected normal are in world space,
// as the pose is applied only to the shape.
struct RayCase {
    // Used as the test's name, so letters, digits and underscores only.
    const char* name;
    Collider::Shape shape;
    btTransform pose;
    btVector3 origin;
    btVector3 direction;   // unit length
    // When false, distance and normal are not looked at, and the rows leave them zero.
    bool hits;
    float distance;        // when it hits
    btVector3 normal;      // when it hits
};

// Needs no engine or scene: the functions under test take all their input as arguments.
class RayPrimitive : public ::testing::TestWithParam<RayCase> {};

TEST_P(RayPrimitive, AnswersTheExactEntryPointAndNormal) {
    const RayCase& c = GetParam();
    // A start value that no row expects, so a hit that forgot to write its distance would fail the
    // check below.
    float t = -1.0f;
    btVector3 n(0, 0, 0);
    const bool hit = prim::rayShape(c.origin, c.direction, c.pose, c.shape, t, n);
    // Fatal, because after a wrong answer here the distance and the normal would mean nothing.
    ASSERT_EQ(hit, c.hits);
    // On a miss the test asks nothing of t and n, so callers should not take from this that they
    // are kept or cleared.
    if (!c.hits) return;
    EXPECT_NEAR(t, c.distance, 1e-5f);
    EXPECT_NEAR(n.x(), c.normal.x(), 1e-5f);
    EXPECT_NEAR(n.y(), c.normal.y(), 1e-5f);
    EXPECT_NEAR(n.z(), c.normal.z(), 1e-5f);
}

// Each of the two equal parts of a unit vector at 45 degrees, about 0.7071, since 0.5 + 0.5 = 1.
const float kS = std::sqrt(0.5f);

// The rows fix the borders: a grazed edge or a tangent is a hit, and a ray that starts inside a
// shape misses it. Worked out for sphere_off_centre: the ray runs sqrt(2) beside the centre of a
// sphere of radius 2, so it enters sqrt(4 - 2) = sqrt(2) before the centre, with the normal (0,
// sqrt(2), -sqrt(2)) / 2. In capsule_cap_off_axis the ray is 0.354 above the cap's centre and
// enters sqrt(0.25 - 0.125) = 0.354 before it.
INSTANTIATE_TEST_SUITE_P(
    Primitives, RayPrimitive,
    ::testing::Values(
        // Boxes: half extents (1, 2, 3) at (0, 0, 10).
        RayCase{"box_face_on", shape(Kind::Box, {1, 2, 3}), pose({0, 0, 10}), {0, 0, 0}, {0, 0, 1}, true, 7.0f, {0, 0, -1}},
        RayCase{"box_from_above", shape(Kind::Box, {1, 2, 3}), pose({0, 0, 10}), {0.5f, 10, 11}, {0, -1, 0}, true, 8.0f, {0, 1, 0}},
        RayCase{"box_edge_grazed_counts", shape(Kind::Box, {1, 2, 3}), pose({0, 0, 10}), {1, 0, 0}, {0, 0, 1}, true, 7.0f, {0, 0, -1}},
        RayCase{"box_beside_misses", shape(Kind::Box, {1, 2, 3}), pose({0, 0, 10}), {1.01f, 0, 0}, {0, 0, 1}, false, 0, {}},
        RayCase{"box_behind_misses", shape(Kind::Box, {1, 2, 3}), pose({0, 0, 10}), {0, 0, 20}, {0, 0, 1}, false, 0, {}},
        RayCase{"box_from_inside_misses", shape(Kind::Box, {1, 2, 3}), pose({0, 0, 10}), {0, 0, 10}, {0, 0, 1}, false, 0, {}},
        RayCase{"box_parallel_outside_slab", shape(Kind::Box, {1, 2, 3}), pose({0, 0, 10}), {0, 5, 0}, {0, 0, 1}, false, 0, {}},
        // Turned 45 degrees about y, a unit cube shows its edge: the ray meets it at sqrt(2) before the centre.
        RayCase{"box_turned_shows_its_edge", shape(Kind::Box, {1, 1, 1}), pose({0, 0, 10}, {0, 1, 0}, 45.0f), {0.2f, 0, 0}, {0, 0, 1},
                true, 10.0f - std::sqrt(2.0f) + 0.2f, {kS, 0, -kS}},
        // Spheres: radius 2 at (0, 0, 10).
        RayCase{"sphere_centre_on", shape(Kind::Sphere, {2, 2, 2}), pose({0, 0, 10}), {0, 0, 0}, {0, 0, 1}, true, 8.0f, {0, 0, -1}},
        RayCase{"sphere_off_centre", shape(Kind::Sphere, {2, 2, 2}), pose({0, 0, 10}), {0, std::sqrt(2.0f), 0}, {0, 0, 1},
                true, 10.0f - std::sqrt(2.0f), {0, kS, -kS}},
        RayCase{"sphere_tangent_touches", shape(Kind::Sphere, {2, 2, 2}), pose({0, 0, 10}), {2, 0, 0}, {0, 0, 1}, true, 10.0f, {1, 0, 0}},
        RayCase{"sphere_beside_misses", shape(Kind::Sphere, {2, 2, 2}), pose({0, 0, 10}), {2.01f, 0, 0}, {0, 0, 1}, false, 0, {}},
        RayCase{"sphere_pointing_away_misses", shape(Kind::Sphere, {2, 2, 2}), pose({0, 0, 10}), {0, 0, 0}, {0, 0, -1}, false, 0, {}},
        RayCase{"sphere_from_inside_misses", shape(Kind::Sphere, {2, 2, 2}), pose({0, 0, 10}), {0, 0, 9}, {0, 0, 1}, false, 0, {}},
        // Capsules: radius 0.5, half height 2 (straight part from y -1.5 to 1.5) at (0, 0, 10), upright.
        RayCase{"capsule_side_on", shape(Kind::Capsule, {0.5f, 2, 0.5f}), pose({0, 0, 10}), {0, 1, 0}, {0, 0, 1}, true, 9.5f, {0, 0, -1}},
        RayCase{"capsule_top_cap_from_above", shape(Kind::Capsule, {0.5f, 2, 0.5f}), pose({0, 0, 10}), {0, 10, 10}, {0, -1, 0},
                true, 8.0f, {0, 1, 0}},
        RayCase{"capsule_cap_off_axis", shape(Kind::Capsule, {0.5f, 2, 0.5f}), pose({0, 0, 10}), {0, 1.5f + 0.5f * kS, 0}, {0, 0, 1},
                true, 10.0f - 0.5f * kS, {0, kS, -kS}},
        RayCase{"capsule_above_the_cap_misses", shape(Kind::Capsule, {0.5f, 2, 0.5f}), pose({0, 0, 10}), {0, 2.01f, 0}, {0, 0, 1},
                false, 0, {}},
        RayCase{"capsule_from_inside_misses", shape(Kind::Capsule, {0.5f, 2, 0.5f}), pose({0, 0, 10}), {0, 1, 10}, {0, 0, 1},
                false, 0, {}},
        // Laid along x, the ray down its axis meets the end cap.
        RayCase{"capsule_laid_down_end_on", shape(Kind::Capsule, {0.5f, 2, 0.5f}), pose({0, 0, 0}, {0, 0, 1}, 90.0f), {-10, 0, 0},
                {1, 0, 0}, true, 8.0f, {-1, 0, 0}}),
    [](const ::testing::TestParamInfo<RayCase>& tested) { return std::string(tested.param.name); });

// One query sphere against one shape, with a plain yes or no as the answer. Most rows come in
// pairs around the border, one just within reach and one just outside.
struct SphereCase {
    const char* name;
    Collider::Shape shape;
    btTransform pose;
    btVector3 center;
    // Of the query sphere; the tested shape's own size is in shape.
    float radius;
    bool touches;
};

// A fixture of its own, since a test with parameters takes its rows by fixture and SphereCase is
// another type than RayCase.
class SpherePrimitive : public ::testing::TestWithParam<SphereCase> {};

// The exact contact is part of the contract: a box face at x = 1 and a sphere of radius 2 at x = 3
// touch in one point and must give true. A strict comparison in place of less-or-equal would fail
// the rows named just_reached.
TEST_P(SpherePrimitive, TouchingCountsAsOverlap) {
    const SphereCase& c = GetParam();
    EXPECT_EQ(prim::sphereTouches(c.center, c.radius, c.pose, c.shape), c.touches);
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, SpherePrimitive,
    ::testing::Values(
        SphereCase{"box_face_just_reached", shape(Kind::Box, {1, 1, 1}), pose({0, 0, 0}), {3, 0, 0}, 2.0f, true},
        SphereCase{"box_face_short", shape(Kind::Box, {1, 1, 1}), pose({0, 0, 0}), {3.01f, 0, 0}, 2.0f, false},
        // Near a corner the distance is to the corner, not to the faces' planes.
        SphereCase{"box_corner_out_of_reach", shape(Kind::Box, {1, 1, 1}), pose({0, 0, 0}), {2, 2, 2}, 1.7f, false},
        SphereCase{"box_corner_reached", shape(Kind::Box, {1, 1, 1}), pose({0, 0, 0}), {2, 2, 2}, 1.74f, true},
        SphereCase{"box_centre_inside", shape(Kind::Box, {1, 1, 1}), pose({0, 0, 0}), {0.5f, 0, 0}, 0.1f, true},
        // Turned 45 degrees, the cube's edge reaches sqrt(2) along x.
        SphereCase{"box_turned_edge_reached", shape(Kind::Box, {1, 1, 1}), pose({0, 0, 0}, {0, 1, 0}, 45.0f), {2.4f, 0, 0}, 1.0f, true},
        SphereCase{"box_turned_edge_short", shape(Kind::Box, {1, 1, 1}), pose({0, 0, 0}, {0, 1, 0}, 45.0f), {2.45f, 0, 0}, 1.0f, false},
        SphereCase{"sphere_just_reached", shape(Kind::Sphere, {1, 1, 1}), pose({0, 0, 0}), {0, 3, 0}, 2.0f, true},
        SphereCase{"sphere_short", shape(Kind::Sphere, {1, 1, 1}), pose({0, 0, 0}), {0, 3.01f, 0}, 2.0f, false},
        SphereCase{"capsule_side_reached", shape(Kind::Capsule, {0.5f, 2, 0.5f}), pose({0, 0, 0}), {1.5f, 0, 0}, 1.0f, true},
        SphereCase{"capsule_side_short", shape(Kind::Capsule, {0.5f, 2, 0.5f}), pose({0, 0, 0}), {1.51f, 0, 0}, 1.0f, false},
        SphereCase{"capsule_above_cap_reached", shape(Kind::Capsule, {0.5f, 2, 0.5f}), pose({0, 0, 0}), {0, 3, 0}, 1.0f, true},
        SphereCase{"capsule_above_cap_short", shape(Kind::Capsule, {0.5f, 2, 0.5f}), pose({0, 0, 0}), {0, 3.01f, 0}, 1.0f, false},
        // Diagonally off the cap the straight part's end is the nearest point, not the side line.
        SphereCase{"capsule_cap_diagonal_short", shape(Kind::Capsule, {0.5f, 2, 0.5f}), pose({0, 0, 0}), {1, 2.5f, 0}, 0.9f, false}),
    [](const ::testing::TestParamInfo<SphereCase>& tested) { return std::string(tested.param.name); });

}  // namespace
