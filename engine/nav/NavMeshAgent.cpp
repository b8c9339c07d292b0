#include "engine/nav/NavMeshAgent.h"

#include <limits>

#include "engine/core/GameObject.h"
#include "engine/nav/NavWorld.h"

namespace engine {

void NavMeshAgent::describe(Schema<NavMeshAgent>& s) {
    s.inherit<Component>();
    s.field("speed", &NavMeshAgent::speed)
     .field("acceleration", &NavMeshAgent::acceleration)
     .field("angularSpeed", &NavMeshAgent::angularSpeed)
     .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
     .field("radius", &NavMeshAgent::radius)
     .field("height", &NavMeshAgent::height)
     .field("baseOffset", &NavMeshAgent::baseOffset)
     .field("isStopped", &NavMeshAgent::isStopped)
     .field("updateRotation", &NavMeshAgent::updateRotation);
}

void NavMeshAgent::onEnable() { NavWorld::get().addAgent(*this); }

void NavMeshAgent::onDisable() {
    // At engine shutdown the world may already be gone; then there is nothing to leave.
    if (Engine* e = Engine::currentOrNull()) {
        if (NavWorld* w = e->findSystem<NavWorld>()) w->removeAgent(*this);
    }
    hasDestination_ = false;
}

bool NavMeshAgent::setDestination(glm::vec3 target) {
    // An object being switched on runs its components' onEnables one after another: a behaviour before
    // the agent may set the destination before the agent has joined; it is kept for the join.
    if (!enabled() || !gameObject().activeInHierarchy()) return false;
    destination_ = target;
    hasDestination_ = true;
    if (slot_ < 0) return true;
    return NavWorld::get().requestDestination(*this);
}

void NavMeshAgent::resetPath() {
    hasDestination_ = false;
    if (slot_ >= 0) NavWorld::get().resetPath(*this);
}

float NavMeshAgent::remainingDistance() const {
    if (!hasDestination_) return 0.0f;
    if (slot_ < 0) return std::numeric_limits<float>::infinity();
    return NavWorld::get().remainingDistance(*this);
}

bool NavMeshAgent::pathPending() const {
    if (!hasDestination_) return false;
    if (slot_ < 0) return enabled() && gameObject().activeInHierarchy();
    return NavWorld::get().pathPending(*this);
}

bool NavMeshAgent::hasPath() const { return hasDestination_ && slot_ >= 0 && NavWorld::get().hasPath(*this); }

NavMeshPathStatus NavMeshAgent::pathStatus() const {
    if (!hasDestination_ || slot_ < 0) return NavMeshPathStatus::PathInvalid;
    return NavWorld::get().pathStatus(*this);
}

glm::vec3 NavMeshAgent::velocity() const {
    if (slot_ < 0) return glm::vec3(0.0f);
    return NavWorld::get().velocity(*this);
}

bool NavMeshAgent::isOnNavMesh() const { return slot_ >= 0 && NavWorld::get().isOnNavMesh(*this); }

bool NavMeshAgent::warp(glm::vec3 position) {
    if (slot_ < 0) return false;
    return NavWorld::get().warp(*this, position);
}

}  // namespace engine
