// Carving: each obstacle's box, grown by the agent radius, cut into the tile cache and kept in step with
// the obstacle's fields and pose.
#include <limits>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavWorldImpl.h"

namespace engine {

namespace {

Shape shapeOf(const NavMeshObstacle& o, float inflate, float drop) {
    const Transform& t = o.transform();
    const glm::quat r = t.rotation();
    const glm::vec3 half = glm::abs(o.size * t.lossyScale()) * 0.5f;
    Shape s;
    s.center = t.transformPoint(o.center);
    const glm::vec3 up = r * glm::vec3(0.0f, 1.0f, 0.0f);
    if (std::abs(up.y) > 0.9999f) {
        s.oriented = true;
        s.yaw = yawOf(r);
        s.halfExtents = half;
    } else {
        // Tilted boxes carve their upright bounds.
        glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 w = r * glm::vec3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
            lo = glm::min(lo, w);
            hi = glm::max(hi, w);
        }
        s.center += (lo + hi) * 0.5f;
        s.halfExtents = (hi - lo) * 0.5f;
    }
    // The tile cache does not shrink the walkable cells by the agent radius as the build does, so the box
    // grows by it; it also reaches a little below its base so that ground rounded down to the cell height
    // is still cut.
    s.halfExtents.x += inflate;
    s.halfExtents.z += inflate;
    s.center.y -= drop * 0.5f;
    s.halfExtents.y += drop * 0.5f;
    return s;
}

bool sameShape(const Shape& a, const Shape& b) {
    return a.oriented == b.oriented && glm::distance(a.center, b.center) <= 0.05f &&
           glm::all(glm::lessThanEqual(glm::abs(a.halfExtents - b.halfExtents), glm::vec3(0.02f))) &&
           std::abs(wrapAngle(a.yaw - b.yaw)) <= 0.0175f;
}

}  // namespace

void NavWorld::Impl::placeObstacle(ObstacleRecord& r) {
    NavMeshObstacle& o = *r.obstacle;
    r.shape = shapeOf(o, settings.agentRadius, dropOf());
    r.placed = true;
    r.ref = 0;
    if (!o.carve || !cache || r.reportedFull) return;
    dtObstacleRef ref = 0;
    dtStatus st;
    if (r.shape.oriented) {
        // The tile cache tests a turned box against the corners of its cells rather than their centres,
        // which moves the cut half a cell toward +x and +z; the centre handed over makes up for it.
        const glm::vec3 c = r.shape.center - glm::vec3(0.5f * grid.cs, 0.0f, 0.5f * grid.cs);
        st = cache->addBoxObstacle(&c.x, &r.shape.halfExtents.x, r.shape.yaw, &ref);
    } else {
        const glm::vec3 lo = r.shape.center - r.shape.halfExtents, hi = r.shape.center + r.shape.halfExtents;
        st = cache->addBoxObstacle(&lo.x, &hi.x, &ref);
    }
    if (dtStatusSucceed(st)) {
        r.ref = ref;
        requestsPending = true;
        return;
    }
    if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) {
        r.placed = false;   // the request queue is full this frame; asked again next frame
        return;
    }
    r.reportedFull = true;
    Log::get().error("navigation: more than " + std::to_string(settings.maxObstacles) + " carving obstacles; " +
                     o.gameObject().path() + " does not carve (raise NavWorld maxObstacles)");
}

void NavWorld::Impl::unplaceObstacle(ObstacleRecord& r) {
    if (r.ref && cache) {
        if (dtStatusSucceed(cache->removeObstacle(r.ref))) requestsPending = true;
        else removals.push_back(r.ref);
    }
    r.ref = 0;
    r.placed = false;
}

void NavWorld::Impl::updateObstacles() {
    for (std::size_t i = 0; i < removals.size();) {
        if (dtStatusSucceed(cache->removeObstacle(removals[i]))) {
            requestsPending = true;
            removals[i] = removals.back();
            removals.pop_back();
        } else {
            ++i;
        }
    }
    for (ObstacleRecord& r : obstacles) {
        if (!r.placed) {
            placeObstacle(r);
        } else if (stale(r)) {
            unplaceObstacle(r);
            placeObstacle(r);
        }
    }
    // Each update rebuilds one touched tile; a few a frame make a change whole within a frame or two.
    for (int i = 0; i < std::max(1, settings.tileRebuildsPerFrame) && requestsPending; ++i) {
        bool upToDate = false;
        cache->update(0.0f, mesh, &upToDate);
        if (upToDate) {
            requestsPending = false;
            meshChanged = true;
        }
    }
}

bool NavWorld::Impl::stale(const ObstacleRecord& r) const {
    const bool wantsCut = r.obstacle->carve && !r.reportedFull;
    const bool hasCut = r.ref != 0;
    if (wantsCut != hasCut) return true;
    return hasCut && !sameShape(r.shape, shapeOf(*r.obstacle, settings.agentRadius, dropOf()));
}

void NavWorld::Impl::replanAfterCarving() {
    // The crowd checks only the next few polygons of a corridor and never looks again for a way that
    // has opened: paths that ran into a change, and every partial path, are asked for again.
    for (AgentRecord& r : agents) {
        if (r.crowd < 0 || !r.agent->hasDestination_) continue;
        dtCrowdAgent* ag = crowd->getEditableAgent(r.crowd);
        if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) continue;
        if (partial(r, *ag) || !ag->corridor.isValid(ag->corridor.getPathCount(), query, &filter)) requestPath(r, true);
    }
}

}  // namespace engine
