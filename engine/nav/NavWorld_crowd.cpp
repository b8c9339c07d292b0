// The crowd: agents joining and leaving it, their destinations, their speed near the end of a path, and
// the frame step that moves them and writes their poses back.
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavWorldImpl.h"

namespace engine {

namespace {

dtCrowdAgentParams paramsOf(NavMeshAgent& a, float limit) {
    dtCrowdAgentParams p{};
    p.radius = std::max(a.radius, 0.01f);
    p.height = std::max(a.height, 0.01f);
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    p.maxSpeed = limit;
    // Neighbours and walls within this range are seen; a few radii are enough without avoidance.
    p.collisionQueryRange = p.radius * 6.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    // No obstacle avoidance: it triples the cost of a step with hundreds of agents; separation and the
    // crowd's collision pass keep agents apart.
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    p.userData = &a;
    return p;
}

void turnToward(NavMeshAgent& a, const float* vel, float dt) {
    if (vel[0] * vel[0] + vel[2] * vel[2] < kTurnSpeedSq) return;
    Transform& t = a.transform();
    const glm::vec3 f = t.forward();
    const float current = std::atan2(f.x, f.z);
    const float target = std::atan2(vel[0], vel[2]);
    const float delta = wrapAngle(target - current);
    const float step = glm::radians(std::max(a.angularSpeed, 0.0f)) * dt;
    const float yaw = std::abs(delta) <= step ? target : current + (delta > 0.0f ? step : -step);
    t.setRotation(glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f)));
}

}  // namespace

void NavWorld::Impl::applyParams(AgentRecord& r, float limit) {
    NavMeshAgent& a = *r.agent;
    const AgentRecord::Applied now{a.speed, a.acceleration, a.radius, a.height, limit, a.isStopped};
    const AgentRecord::Applied& was = r.applied;
    if (now.speed == was.speed && now.acceleration == was.acceleration && now.radius == was.radius &&
        now.height == was.height && now.limit == was.limit && now.stopped == was.stopped) {
        return;
    }
    r.applied = now;
    const dtCrowdAgentParams p = paramsOf(a, limit);
    crowd->updateAgentParameters(r.crowd, &p);
}

void NavWorld::Impl::writeBack(AgentRecord& r, const float* pos, bool force) {
    const glm::vec3 p(pos[0], pos[1] + r.agent->baseOffset, pos[2]);
    // Only a real move touches the transform, so that resting agents leave the change stamp alone.
    if (force || p != r.written) r.agent->transform().setPosition(p);
    r.written = p;
}

bool NavWorld::Impl::joinCrowd(AgentRecord& r) {
    if (!crowd) return false;
    NavMeshAgent& a = *r.agent;
    const glm::vec3 at = a.transform().position() - glm::vec3(0.0f, a.baseOffset, 0.0f);
    r.joinTried = true;
    r.joinTriedAt = at;
    dtPolyRef ref = 0;
    float onMesh[3];
    if (!nearest(at, settings.queryExtents, ref, onMesh)) return false;
    const float limit = a.isStopped ? 0.0f : std::max(a.speed, 0.0f);
    const dtCrowdAgentParams p = paramsOf(a, limit);
    const int idx = crowd->addAgent(onMesh, &p);
    if (idx < 0) {
        if (!crowdFullReported) {
            crowdFullReported = true;
            Log::get().error("navigation: the crowd is full (" + std::to_string(settings.maxAgents) + " agents); " +
                             a.gameObject().path() + " does not move (raise NavWorld maxAgents)");
        }
        return false;
    }
    r.crowd = idx;
    r.joinTried = false;
    r.applied = {a.speed, a.acceleration, a.radius, a.height, limit, a.isStopped};
    ++r.pathSerial;
    writeBack(r, crowd->getAgent(idx)->npos, true);
    if (a.hasDestination_) requestPath(r, true);
    return true;
}

void NavWorld::Impl::leaveCrowd(AgentRecord& r) {
    if (r.crowd >= 0 && crowd) crowd->removeAgent(r.crowd);
    r.crowd = -1;
}

bool NavWorld::Impl::requestPath(AgentRecord& r, bool force) {
    dtCrowdAgent* ag = crowd->getEditableAgent(r.crowd);
    const glm::vec3 d = r.agent->destination_;
    const unsigned char state = ag->targetState;
    const bool valid = state == DT_CROWDAGENT_TARGET_VALID;
    if (!force && !r.failed && (valid || pendingState(state)) && glm::distance(d, r.requested) < 1e-3f) return true;

    if (!force && valid) {
        const bool isPartial = partial(r, *ag);
        const float moved = distXZ(d, r.requested);
        // The crowd re-plans partial paths by itself; a destination that barely moved changes nothing.
        if (isPartial && moved <= kPartialReplan) return true;
        // A walking target set again every frame moves the path's end only once it has gone a share of
        // the way off: far agents re-target seldom, near ones almost at once.
        if (!isPartial && !r.failed && moved < std::max(kRetargetMin, kRetargetShare * distXZ(ag->npos, d))) return true;
        if (!isPartial && moved <= kSlideLimit) {
            // A destination that moves a little (a walking target set every frame) slides the end of the
            // path along the ground instead of asking for a new path, which would reset the corridor and
            // leave the path pending for a frame or more.
            const float target[3] = {d.x, ag->corridor.getTarget()[1], d.z};
            if (ag->corridor.moveTargetPosition(target, query, &filter) &&
                distXZ(ag->corridor.getTarget(), d) <= kSlideTolerance) {
                ag->targetRef = ag->corridor.getLastPoly();
                dtVcopy(ag->targetPos, ag->corridor.getTarget());
                r.requested = d;
                ++r.pathSerial;
                return true;
            }
        }
    }

    r.requested = d;
    ++r.pathSerial;
    dtPolyRef ref = 0;
    float onMesh[3];
    bool over = false;
    if (!nearest(d, settings.queryExtents, ref, onMesh, &over)) {
        crowd->resetMoveTarget(r.crowd);
        r.failed = true;
        r.offMesh = true;
        return false;
    }
    r.failed = false;
    r.offMesh = beyondReach(d, onMesh, over);
    crowd->requestMoveTarget(r.crowd, ref, onMesh);
    return true;
}

float NavWorld::Impl::speedLimit(const AgentRecord& r) const {
    const NavMeshAgent& a = *r.agent;
    if (a.isStopped) return 0.0f;
    const float top = std::max(a.speed, 0.0f);
    if (a.stoppingDistance <= 0.0f || !a.hasDestination_) return top;
    const dtCrowdAgent* ag = crowd->getAgent(r.crowd);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return top;
    // Once the end is in sight, brake so as to stand at the stopping distance.
    const float end = endInSight(*ag);
    if (end < 0.0f) return top;
    const float left = end - a.stoppingDistance;
    if (left <= 0.0f) return 0.0f;
    return std::min(top, std::sqrt(2.0f * std::max(a.acceleration, 0.01f) * left));
}

float NavWorld::Impl::endInSight(const dtCrowdAgent& ag) {
    const int n = ag.ncorners;
    if (n == 0 || !(ag.cornerFlags[n - 1] & DT_STRAIGHTPATH_END)) return -1.0f;
    // The corners are those of the last crowd step; the end itself is taken from the corridor, which a
    // destination moved since then has slid.
    float sum = 0.0f;
    const float* from = ag.npos;
    for (int i = 0; i < n - 1; ++i) {
        sum += dtVdist(from, ag.cornerVerts + i * 3);
        from = ag.cornerVerts + i * 3;
    }
    return sum + dtVdist(from, ag.corridor.getTarget());
}

void NavWorld::Impl::frame(float dt) {
    updateObstacles();
    if (meshChanged) {
        meshChanged = false;
        replanAfterCarving();
    }

    // Before the step: joins, moves made from outside, changed fields.
    for (AgentRecord& r : agents) {
        NavMeshAgent& a = *r.agent;
        if (r.crowd < 0) {
            const glm::vec3 at = a.transform().position() - glm::vec3(0.0f, a.baseOffset, 0.0f);
            if (!r.joinTried || glm::distance(at, r.joinTriedAt) > kMovedFromOutside) joinCrowd(r);
            continue;
        }
        const bool moved = glm::distance(a.transform().position(), r.written) > kMovedFromOutside;
        // An agent whose ground was carved away beyond the crowd's own reach looks again, farther.
        if (moved || crowd->getAgent(r.crowd)->state == DT_CROWDAGENT_STATE_INVALID) {
            leaveCrowd(r);
            joinCrowd(r);
            continue;
        }
        applyParams(r, speedLimit(r));
        // The shortcut along the path (a ray over the navmesh) is looked for at every other step, in
        // turn across the crowd; between two looks an agent follows the corners of its corridor as before.
        const bool look = (step + static_cast<std::uint64_t>(r.crowd)) % kShortcutEvery == 0;
        unsigned char& flags = crowd->getEditableAgent(r.crowd)->params.updateFlags;
        flags = static_cast<unsigned char>(look ? (flags | DT_CROWD_OPTIMIZE_VIS) : (flags & ~DT_CROWD_OPTIMIZE_VIS));
    }

    if (dt <= 0.0f) return;
    crowd->update(dt, nullptr);
    ++step;

    for (AgentRecord& r : agents) {
        if (r.crowd < 0) continue;
        const dtCrowdAgent* ag = crowd->getAgent(r.crowd);
        writeBack(r, ag->npos);
        if (r.agent->updateRotation) turnToward(*r.agent, ag->vel, dt);
    }
}

}  // namespace engine
