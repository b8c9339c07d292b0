// Steering on made-up situations: a character at the origin of an open floor (or near its edge), with a
// zombie or two, a wall, a blast to come or a pickup placed by hand; the direction it chooses.
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "autopilot/ArenaView.h"
#include "autopilot/Steering.h"

using autopilot::ArenaView;
using autopilot::Box;
using autopilot::Steering;

namespace {

// Places a character on a floor, surrounds it with threats, walls, blasts, lures or obstacles, and
// checks which way the steering sends it. Headings are unit vectors in the x-z plane, with north
// along +z and east along +x. The first two tests judge the chosen heading by a range, because
// near-equal courses are settled by a random generator. The last one checks the distance
// measurement by exact numbers, and the second uses that same measurement to prove that its chosen
// way is open.
const glm::vec3 kNorth{0.0f, 0.0f, 1.0f};
const glm::vec3 kEast{1.0f, 0.0f, 0.0f};

// The rest of the view keeps its defaults, so a case contains only what it adds.
ArenaView at(glm::vec3 position) {
    ArenaView v;
    v.position = position;
    return v;
}

void zombie(ArenaView& v, float x, float z) { v.threats.push_back({glm::vec3(x, 0.0f, z)}); }

// A predicate stands in for an exact direction, since several courses may be equally good. The
// expected text serves only the failure message.
struct Case {
    std::string name;
    ArenaView view;
    glm::vec3 heading;
    std::function<bool(glm::vec3)> fits;   ///< Holds for the chosen direction.
    std::string expected;
};

}  // namespace

TEST(Steering, ChoosesADirectionAwayFromWhatThreatensAndTowardsWhatIsWorthIt) {
    std::vector<Case> cases;
    {
        ArenaView v = at({0.0f, 0.0f, 0.0f});
        zombie(v, 3.0f, 0.0f);
        cases.push_back({"a zombie to the east", v, kNorth, [](glm::vec3 d) { return d.x < -0.25f; }, "westwards"});
    }
    {
        ArenaView v = at({0.0f, 0.0f, 0.0f});
        zombie(v, 0.0f, 3.0f);
        // The character is already heading for the zombie, so keeping its course fails this case.
        cases.push_back({"a zombie ahead", v, kNorth, [](glm::vec3 d) { return d.z < 0.0f; }, "southwards"});
    }
    {
        ArenaView v = at({0.0f, 0.0f, 0.0f});
        zombie(v, 3.0f, 0.0f);
        zombie(v, -3.0f, 0.0f);
        // Staying below 0.3 sideways means within about 17 degrees of the north-south line; either
        // end of it will do.
        cases.push_back({"zombies east and west", v, kNorth, [](glm::vec3 d) { return std::fabs(d.x) < 0.3f; },
                         "between them, north or south"});
    }
    {
        // A wall just west, running north-south: the way straight away from the zombie is shut.
        ArenaView v = at({0.0f, 0.0f, 0.0f});
        zombie(v, 3.0f, 0.0f);
        // A box is given as least x, least z, greatest x, greatest z. This one runs from x = -1.2
        // to -0.8 and is 60 units long, so there is no way round it nearby.
        v.walls.push_back({-1.2f, -30.0f, -0.8f, 30.0f});
        cases.push_back({"a zombie east, a wall west", v, kNorth,
                         [](glm::vec3 d) { return d.x <= 0.3f && std::fabs(d.z) > 0.7f; }, "along the wall"});
    }
    {
        ArenaView v = at({0.0f, 0.0f, 0.0f});
        v.dangers.push_back({glm::vec3(0.0f, 0.0f, -2.0f), 8.0f});
        // The heading starts eastwards, so going north has to come from the blast and not from
        // keeping the course.
        cases.push_back({"a blast to come just south", v, kEast, [](glm::vec3 d) { return d.z > 0.7f; }, "north"});
    }
    {
        ArenaView v = at({0.0f, 0.0f, 0.0f});
        v.lures.push_back({glm::vec3(10.0f, 0.0f, 0.0f), 1.5f});
        // Above 0.9 is within about 26 degrees of east, a quarter turn away from the heading at
        // the start.
        cases.push_back({"a pickup east, no zombie", v, kNorth, [](glm::vec3 d) { return d.x > 0.9f; }, "east"});
    }
    {
        ArenaView v = at({0.0f, 0.0f, 0.0f});
        v.lures.push_back({glm::vec3(10.0f, 0.0f, 0.0f), 1.5f});
        zombie(v, -8.0f, 0.0f);
        cases.push_back({"a pickup east, a zombie far west", v, kNorth, [](glm::vec3 d) { return d.x > 0.9f; },
                         "east"});
    }
    {
        ArenaView v = at({0.0f, 0.0f, 0.0f});
        v.obstacles.push_back(glm::vec3(0.0f, 0.0f, 1.0f));
        zombie(v, 0.0f, -4.0f);
        // The upper limit rules out running straight at the barrier, within about 8 degrees of
        // north; the lower one rules out turning back towards the zombie.
        cases.push_back({"a zombie south, a barrier in the face north", v, kNorth,
                         [](glm::vec3 d) { return d.z < 0.99f && d.z > -0.3f; }, "round the barrier"});
    }
    {
        // Beyond the open ring the arena closes in: back towards the middle.
        ArenaView v = at({20.0f, 0.0f, 0.0f});
        // There is no zombie here and the heading points outwards, so the position alone must turn
        // the character round.
        cases.push_back({"at the edge of the arena", v, kEast, [](glm::vec3 d) { return d.x < 0.0f; }, "inwards"});
    }

    const Steering steering;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint32_t seed : {1u, 2u, 3u}) {   // the seed only breaks near-equal courses
            // A fresh generator for each seed keeps a case's result independent of the cases that
            // ran before it.
            std::mt19937 random(seed);
            const glm::vec3 d = steering.chooseHeading(c.view, c.heading, random);
            // The result must be a unit vector lying in the floor, whatever was pushing or
            // pulling.
            EXPECT_NEAR(glm::length(d), 1.0f, 1e-4f);
            EXPECT_EQ(d.y, 0.0f);
            EXPECT_TRUE(c.fits(d)) << "expected " << c.expected << ", chose (" << d.x << ", " << d.z << ")";
        }
    }
}

TEST(Steering, AWallInTheFaceIsNeverChosenWhileAnotherWayIsOpen) {
    // Walled in on three sides, the zombie in the open side: running at the zombie costs less than a wall.
    ArenaView v = at({0.0f, 0.0f, 0.0f});
    // The walls stand to the west, the east and the south, half a unit away each, which leaves
    // only north, where the zombie waits 12 units off.
    v.walls = {{-0.8f, -5.0f, -0.5f, 5.0f}, {0.5f, -5.0f, 0.8f, 5.0f}, {-5.0f, -0.8f, 5.0f, -0.5f}};
    zombie(v, 0.0f, 12.0f);
    std::mt19937 random(1);
    const Steering steering;
    const glm::vec3 d = steering.chooseHeading(v, kNorth, random);
    // The chosen way is measured with the steering's own reach and limit, so the check stays right
    // when the tuning changes.
    EXPECT_GE(steering.freeDistance(v, v.position, d, steering.tuning().wallReach), steering.tuning().blocked);
    EXPECT_GT(d.z, 0.9f);
}

TEST(Steering, FreeDistanceStopsAtTheFirstWallOrPlacedDisc) {
    struct Way {
        const char* name;
        std::vector<Box> walls;
        std::vector<glm::vec3> obstacles;
        glm::vec3 direction;
        float expected;
    };
    // The character is treated as a point, so a placed disc is widened by the body's radius. Walls
    // are not widened by the measurement: a box starting at z = 2 gives exactly 2, so the boxes in
    // a view must already allow for the body.
    const float disc = Steering().tuning().placedRadius + autopilot::kBodyRadius;
    // A clear way returns the limit passed in, here 6, and a start inside a box returns 0. The
    // diagonal meets the box at its corner (3, 3), which is 3 x sqrt(2), about 4.24, away. The
    // disc beside the way is missed by 0.1.
    const std::vector<Way> ways = {
        {"open floor", {}, {}, kNorth, 6.0f},
        {"a wall ahead", {{-1.0f, 2.0f, 1.0f, 3.0f}}, {}, kNorth, 2.0f},
        {"the nearer of two walls", {{-1.0f, 4.0f, 1.0f, 5.0f}, {-1.0f, 2.5f, 1.0f, 3.0f}}, {}, kNorth, 2.5f},
        {"a wall to the side", {{2.0f, -10.0f, 3.0f, 10.0f}}, {}, kNorth, 6.0f},
        {"a wall behind", {{-1.0f, -3.0f, 1.0f, -2.0f}}, {}, kNorth, 6.0f},
        {"standing inside a widened wall", {{-1.0f, -1.0f, 1.0f, 1.0f}}, {}, kNorth, 0.0f},
        {"a wall on the diagonal", {{3.0f, 3.0f, 4.0f, 4.0f}}, {}, glm::normalize(glm::vec3(1.0f, 0.0f, 1.0f)),
         3.0f * std::sqrt(2.0f)},
        {"a disc ahead", {}, {glm::vec3(0.0f, 0.0f, 3.0f)}, kNorth, 3.0f - disc},
        {"a disc beside the way", {}, {glm::vec3(disc + 0.1f, 0.0f, 3.0f)}, kNorth, 6.0f},
        {"a disc behind", {}, {glm::vec3(0.0f, 0.0f, -3.0f)}, kNorth, 6.0f},
    };
    const Steering steering;
    for (const Way& w : ways) {
        ArenaView v = at({0.0f, 0.0f, 0.0f});
        v.walls = w.walls;
        v.obstacles = w.obstacles;
        EXPECT_NEAR(steering.freeDistance(v, v.position, w.direction, 6.0f), w.expected, 1e-4f) << w.name;
    }
}
