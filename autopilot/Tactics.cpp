/*
 * Tries the explosive kinds in a fixed order, grenade, rocket, barrier, barrel, mine, and returns
 * the first whose conditions hold. Each needs a usable, ready weapon, a clock run down and a large
 * enough group, whose centre becomes the aim. Choosing starts no clock: the waits hold only if the
 * caller reports each use through used().
 */
#include "autopilot/Tactics.h"

#include <glm/geometric.hpp>

namespace autopilot {

namespace {

// The fallback avoids dividing by a length near zero.
glm::vec3 unit(glm::vec3 v, glm::vec3 fallback) {
    const float l = glm::length(v);
    return l > 1e-4f ? v / l : fallback;
}

/// The size of the largest group in `band` and its centre [world, y = 0]; `centre` is left as it is when
/// there is none.
int group(const ArenaView& view, float from, float to, float radius, glm::vec3& centre) {
    int best = 0;
    for (const Threat& a : view.threats) {
        const float d = glm::length(a.at - view.position);
        if (d < from || d > to) continue;
        int n = 0;
        glm::vec3 sum(0.0f);
        // Only the zombie at the middle must stand in the band; its neighbours count at any
        // distance from the character. It counts itself, so n is at least 1 and the mean below is
        // defined.
        for (const Threat& b : view.threats) {
            if (glm::length(b.at - a.at) <= radius) {
                ++n;
                sum += b.at;
            }
        }
        if (n > best) {
            best = n;
            centre = sum / static_cast<float>(n);
        }
    }
    return best;
}

// May write the centre even when the group is too small, so it holds good only after a true
// result.
bool grouped(const ArenaView& view, const GroupBand& band, glm::vec3& centre) {
    return group(view, band.from, band.to, band.radius, centre) >= band.least;
}

/// Something of the pool stands nearer than `within` to the character.
bool placedNear(const ArenaView& view, Pool pool, float within) {
    for (const glm::vec3& at : view.placed[pool]) {
        if (glm::length(at - view.position) < within) return true;
    }
    return false;
}

}  // namespace

std::optional<TacticChoice> Tactics::choose(const ArenaView& view, const GunState& gun, glm::vec3 heading,
                                            double now) const {
    const TacticsTuning& t = tuning_;
    const glm::vec3 p = view.position;
    const float nearest = view.nearestThreat();
    if (view.threats.empty() || nearest < t.clearance) return std::nullopt;
    auto cooled = [&](Weapon kind, double wait) { return now - lastUse_[kind] >= wait; };
    auto aimAt = [&](Weapon kind, glm::vec3 centre) { return TacticChoice{kind, unit(centre - p, heading)}; };
    auto can = [&](Weapon kind) { return gun.usable[kind] && gun.ready[kind]; };

    glm::vec3 centre(0.0f);
    // A grenade still on its fuse is enough.
    if (can(Weapon::Granade) && cooled(Weapon::Granade, t.grenadeWait) &&
        !placedNear(view, Pool::Grenades, t.grenadeFuseReach) && grouped(view, t.grenadeGroup, centre)) {
        return aimAt(Weapon::Granade, centre);
    }
    // The near limit grows with the blast: a radius of 5 asks for groups 9 to 30 units away by
    // default. Once it passes the far limit no group is found and no rocket is chosen.
    if (can(Weapon::Rocket) && cooled(Weapon::Rocket, t.rocketWait) &&
        group(view, gun.blastRange[Weapon::Rocket] + t.rocketBeyondBlast, t.rocketFarthest, t.rocketGroupRadius,
              centre) >= t.rocketLeast) {
        return aimAt(Weapon::Rocket, centre);
    }
    if (can(Weapon::Barrier) && cooled(Weapon::Barrier, t.barrierWait) && grouped(view, t.barrierGroup, centre) &&
        !placedNear(view, Pool::Barriers, t.barrierSpacing)) {
        return aimAt(Weapon::Barrier, centre);
    }
    // Barrels and mines need more room than the kinds above, so with a zombie 3 units away only
    // those can be chosen.
    if (nearest < t.placeClearance) return std::nullopt;
    if (!grouped(view, t.crowd, centre)) return std::nullopt;
    const float barrelBlast = gun.blastRange[Weapon::Barrel];
    // By default a blast of 12 passes here, within 11 + 5, but is too wide for a mine.
    if (can(Weapon::Barrel) && barrelBlast <= t.safeBlast + t.barrelBlastAllowance && cooled(Weapon::Barrel, t.barrelWait) &&
        !placedNear(view, Pool::Barrels, barrelBlast + t.barrelSpacing)) {
        return aimAt(Weapon::Barrel, centre);
    }
    const float mineBlast = gun.blastRange[Weapon::Mine];
    if (can(Weapon::Mine) && mineBlast <= t.safeBlast && cooled(Weapon::Mine, t.mineWait) &&
        !placedNear(view, Pool::Mines, mineBlast + t.mineSpacing)) {
        return aimAt(Weapon::Mine, centre);
    }
    return std::nullopt;
}

}  // namespace autopilot
