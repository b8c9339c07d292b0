// Path and position queries made from outside the crowd.
#include <glm/geometric.hpp>

#include "engine/nav/NavWorldImpl.h"

namespace engine {

// Snaps both ends to the mesh, finds a corridor of polygons between them, then pulls it into
// straight corners. An end that finds no polygon makes the call fail, while a target that cannot
// be reached still returns true with a partial path.
bool NavWorld::calculatePath(glm::vec3 from, glm::vec3 to, NavMeshPath& out) {
    out.clear();
    ensureBuilt();
    Impl& m = *impl_;
    if (!m.query) return false;
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    bool endOver = false;
    if (!m.nearest(from, settings_.queryExtents, startRef, start) ||
        !m.nearest(to, settings_.queryExtents, endRef, end, &endOver)) {
        return false;
    }
    int n = 0;
    dtStatus st = m.query->findPath(startRef, endRef, start, end, &m.filter, m.polys, &n, kMaxPathPolys);
    if (dtStatusFailed(st) || n == 0) return false;
    // A search that cannot reach the target's polygon (a sealed room, a carved way) ends at the polygon
    // nearest to it.
    const bool reached = m.polys[n - 1] == endRef;
    // The straight path has to end in the corridor's last polygon, so a search that stopped short
    // aims for the point of that polygon closest to the target.
    float last[3];
    if (reached) dtVcopy(last, end);
    else if (dtStatusFailed(m.query->closestPointOnPoly(m.polys[n - 1], end, last, nullptr))) return false;
    int nc = 0;
    st = m.query->findStraightPath(start, last, m.polys, n, m.corners, m.cornerFlags, m.cornerPolys, &nc, kMaxCorners, 0);
    if (dtStatusFailed(st) || nc == 0) return false;
    for (int i = 0; i < nc; ++i) out.corners.push_back(toVec(m.corners + i * 3));
    out.status = reached && !m.beyondReach(to, end, endOver) ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial;
    return true;
}

bool NavWorld::samplePosition(glm::vec3 position, glm::vec3& hit, float maxDistance) {
    ensureBuilt();
    Impl& m = *impl_;
    // Written as a negated comparison so that a NaN distance is refused along with zero and
    // negative ones.
    if (!m.query || !(maxDistance > 0.0f)) return false;
    dtPolyRef ref = 0;
    float onMesh[3];
    if (!m.nearest(position, glm::vec3(maxDistance), ref, onMesh)) return false;
    // The search extents apply per axis, but the limit is a radius: with maxDistance 2, an offset
    // of (2, 2, 0) is about 2.83 away and is refused.
    if (glm::distance(toVec(onMesh), position) > maxDistance) return false;
    hit = toVec(onMesh);
    return true;
}

}  // namespace engine
