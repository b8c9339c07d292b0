/*
 * Checks a line component's point list, its colour along the length and its choice of space, then
 * the gradient that can supply the colours. Points can be set only at indices inside the current
 * count, so a caller sizes the line first and fills it afterwards. The gradient is also tested
 * alone, since it needs no game object.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/Gradient.h"
#include "engine/render/LineRenderer.h"

namespace {

using namespace engine;

class LineRendererTest : public rendertest::RenderFixture {};

TEST_F(LineRendererTest, KeepsItsPositionsAndCountAcrossResizes) {
    auto& line = make("BulletSpawn").addComponent<LineRenderer>();
    EXPECT_EQ(line.positionCount(), 0);
    // A scatter shot of 5 pellets: muzzle, end, muzzle, end, ... 11 points.
    line.setPositionCount(11);
    for (int i = 0; i < 11; ++i) EXPECT_TRUE(line.setPosition(i, glm::vec3(static_cast<float>(i), 0, 0)));
    EXPECT_EQ(line.positionCount(), 11);
    EXPECT_EQ(line.getPosition(7), glm::vec3(7, 0, 0));

    // Shrinking drops the tail and growing adds zeros: after 11, 2 and then 4 points, point 1 is
    // still (1, 0, 0), but point 3 is the origin and not its old (3, 0, 0).
    line.setPositionCount(2);
    EXPECT_EQ(line.positionCount(), 2);
    EXPECT_EQ(line.getPosition(1), glm::vec3(1, 0, 0));
    line.setPositionCount(4);
    EXPECT_EQ(line.getPosition(1), glm::vec3(1, 0, 0));
    EXPECT_EQ(line.getPosition(3), glm::vec3(0.0f));
    EXPECT_EQ(line.positions.size(), 4u);
}

TEST_F(LineRendererTest, APositionOutsideTheCountIsRefusedAndLoggedWithTheObject) {
    GameObject& gun = make("Character");
    auto& line = make("BulletSpawn", &gun).addComponent<LineRenderer>();
    line.setPositionCount(2);
    logText();
    // With a count of 2 the valid indices are 0 and 1. A refused write does not grow the line, and
    // reading outside the count gives zero.
    EXPECT_FALSE(line.setPosition(2, {1, 1, 1}));
    EXPECT_FALSE(line.setPosition(-1, {1, 1, 1}));
    EXPECT_EQ(line.positionCount(), 2);
    EXPECT_NE(logText().find("Character/BulletSpawn"), std::string::npos);
    EXPECT_EQ(line.getPosition(5), glm::vec3(0.0f));

    // A negative count is taken as zero.
    line.setPositionCount(-3);
    EXPECT_EQ(line.positionCount(), 0);
}

TEST_F(LineRendererTest, ColourRunsFromStartToEndUnlessAGradientIsSet) {
    auto& line = make("Ray").addComponent<LineRenderer>();
    line.setColors({1, 0, 0, 1}, {0, 0, 1, 0});
    EXPECT_EQ(line.colorAt(0.0f), glm::vec4(1, 0, 0, 1));
    // All four channels blend linearly, alpha included; a position beyond 1 is clamped to the end
    // colour.
    EXPECT_EQ(line.colorAt(0.5f), glm::vec4(0.5f, 0, 0.5f, 0.5f));
    EXPECT_EQ(line.colorAt(2.0f), glm::vec4(0, 0, 1, 0));

    Gradient g;
    g.colors = {{1, 1, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 1}};
    g.times = {0.0f, 0.25f, 1.0f};
    // The line keeps only the pointer, so the gradient has to stay alive while colours are read
    // from it.
    line.colorGradient = &g;
    EXPECT_EQ(line.colorAt(0.25f), glm::vec4(0, 1, 0, 1));
    // The gradient is shared: a change to it shows on the line.
    g.colors[1] = {1, 1, 1, 1};
    EXPECT_EQ(line.colorAt(0.25f), glm::vec4(1, 1, 1, 1));
}

TEST_F(LineRendererTest, PointsInLocalSpaceFollowTheObject) {
    GameObject& o = make("Local");
    o.transform().setPosition({0, 0, 10});
    auto& line = o.addComponent<LineRenderer>();
    line.positions = {{1, 0, 0}};
    EXPECT_EQ(line.worldPosition(0), glm::vec3(1, 0, 0));
    // The stored point is now relative to the object, whose z of 10 is added to it.
    line.useWorldSpace = false;
    EXPECT_EQ(line.worldPosition(0), glm::vec3(1, 0, 10));
}

TEST(GradientTest, EvaluatesBetweenKeysAndHoldsBeyondThem) {
    Gradient g;
    EXPECT_EQ(g.evaluate(0.3f), glm::vec4(1.0f)) << "no keys";
    g.colors = {{0.2f, 0.2f, 0.2f, 1}};
    EXPECT_EQ(g.evaluate(0.9f), glm::vec4(0.2f, 0.2f, 0.2f, 1)) << "one key";

    // Without usable times the three keys sit at 0, 0.5 and 1, so t = 0.25 is halfway from red 0
    // to red 1. With times 0.2, 0.4 and 1.0, t = 0.7 is halfway between the last two keys, which
    // again gives 0.5.
    struct Case { std::vector<float> times; float t; float red; };
    // Keys: red 0, 1, 0.
    const Case cases[] = {
        {{}, 0.25f, 0.5f},                   // evenly spaced when no times are given
        {{0.0f, 0.5f}, 0.25f, 0.5f},         // counts that differ: evenly spaced too
        {{0.2f, 0.4f, 1.0f}, 0.1f, 0.0f},    // before the first key: its colour
        {{0.2f, 0.4f, 1.0f}, 0.3f, 0.5f},
        {{0.2f, 0.4f, 1.0f}, 0.7f, 0.5f},
        {{0.0f, 0.5f, 0.5f}, 0.5f, 1.0f},    // two keys at one time: an edge
        {{0.0f, 0.5f, 0.5f}, 0.75f, 0.0f},
        {{0.0f, 0.5f, 0.8f}, 5.0f, 0.0f},    // t beyond 1: clamped
    };
    g.colors = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 0, 1}};
    for (const Case& c : cases) {
        g.times = c.times;
        EXPECT_NEAR(g.evaluate(c.t).r, c.red, 1e-5f) << "t = " << c.t << " with " << c.times.size() << " times";
    }
}

}  // namespace
