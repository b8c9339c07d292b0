/*
 * Scores a circle of candidate directions and returns the cheapest. For each one, freeDistance
 * measures the way open before a wall or placed thing, and that sets the point where zombies,
 * blasts and the arena's rim are judged; pickups are weighed from the character's own spot.
 * Neither method changes the object: what moves on is the caller's random generator, so equal
 * calls in equal order give equal courses.
 */
#include "autopilot/Steering.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <glm/geometric.hpp>

namespace autopilot {

namespace {

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

}  // namespace

float Steering::freeDistance(const ArenaView& view, glm::vec3 from, glm::vec3 d, float reach) const {
    float best = reach;
    for (const Box& b : view.walls) {
        // Slab test in the ground plane.
        float t0 = 0.0f, t1 = reach;
        const float o[2] = {from.x, from.z};
        const float dir[2] = {d.x, d.z};
        const float lo[2] = {b.minX, b.minZ};
        const float hi[2] = {b.maxX, b.maxZ};
        bool miss = false;
        for (int a = 0; a < 2 && !miss; ++a) {
            // A course parallel to these two sides cannot be divided by; it misses unless it
            // starts between them.
            if (std::fabs(dir[a]) < 1e-6f) {
                miss = o[a] < lo[a] || o[a] > hi[a];
                continue;
            }
            float ta = (lo[a] - o[a]) / dir[a], tb = (hi[a] - o[a]) / dir[a];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            // The course is in the box only while inside both slabs. As t0 starts at 0, a box
            // behind ends below it and misses, and a start inside a box leaves 0 free.
            miss = t0 > t1;
        }
        if (!miss) best = std::min(best, t0);
    }
    // Placed things are solid too; seen from above they are discs.
    const float r = tuning_.placedRadius + kBodyRadius;
    for (const glm::vec3& c : view.obstacles) {
        const glm::vec3 oc = c - flat(from);
        const float along = glm::dot(oc, d);
        // Discs centred behind are passed over even when overlapped, so the way out of one stays
        // open.
        if (along < 0.0f) continue;
        const float side2 = glm::dot(oc, oc) - along * along;
        if (side2 > r * r) continue;
        // Near edge of the disc: with r at 1.5, a centre 5 ahead and 0.9 aside gives 5 - 1.2 =
        // 3.8.
        best = std::min(best, std::max(0.0f, along - std::sqrt(r * r - side2)));
    }
    return best;
}

glm::vec3 Steering::chooseHeading(const ArenaView& view, glm::vec3 heading, std::mt19937& random) const {
    const SteeringTuning& t = tuning_;
    const glm::vec3 p = view.position;
    float bestScore = std::numeric_limits<float>::max();
    glm::vec3 best = heading;
    std::uniform_real_distribution<float> jitter(0.0f, t.jitter);
    const float quiet2 = t.lureQuiet * t.lureQuiet;
    for (int k = 0; k < t.headings; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(t.headings);
        const glm::vec3 d{std::sin(a), 0.0f, std::cos(a)};
        const float free = freeDistance(view, p, d, t.wallReach);
        // Open lanes are worth more than short ones: a course towards a wall ends in a corner.
        float score = free < t.blocked ? t.blockedCost
                                       : std::max(0.0f, t.nearWall - free) * t.nearWallCost + (t.wallReach - free) * t.laneWeight;
        // Stops at the obstacle, so no point behind a wall is judged.
        const glm::vec3 q = p + d * std::min(free, t.lookAhead);
        float nearest = std::numeric_limits<float>::max();
        for (const Threat& z : view.threats) {
            const glm::vec3 to = z.at - q;
            const float d2 = glm::dot(to, to);
            nearest = std::min(nearest, d2);
            score += 1.0f / (d2 + t.zombieSoftening);
        }
        for (const Danger& danger : view.dangers) {
            const float dq = glm::length(danger.at - q);
            if (dq < danger.radius) {
                const float in = 1.0f - dq / danger.radius;
                score += t.dangerWeight * in * in;
            }
        }
        // Pickups pull only while no zombie is close: a pickup is not worth a strike.
        if (nearest > quiet2) {
            for (const Lure& l : view.lures) {
                const glm::vec3 to = l.at - p;
                const float dist = glm::length(to);
                if (dist < 1e-3f || dist > t.lureReach) continue;
                // Pickups behind add no cost. With the default tuning, one worth 3 lying 5 units
                // straight ahead takes 3 / 1.5 * 0.5 = 1 off.
                score -= l.value * std::max(0.0f, glm::dot(d, to / dist)) / (1.0f + t.lureFalloff * dist * dist) * t.lureWeight;
            }
        }
        const float out = std::max(0.0f, glm::length(q) - t.openRadius);
        score += out * out * t.ringWeight;
        score += (1.0f - glm::dot(d, heading)) * t.turnCost;
        score += jitter(random);
        if (score < bestScore) {
            bestScore = score;
            best = d;
        }
    }
    return best;
}

}  // namespace autopilot
