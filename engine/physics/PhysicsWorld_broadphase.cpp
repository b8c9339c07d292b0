// The broadphase: Bullet's two trees, with a navigation agent's search for new pairs kept out of the crowd.
#include <algorithm>

#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

namespace {

// Hands the pairs found for one re-filed agent to the pair cache, as Bullet's own search does.
struct AgentPairs : btDbvt::ICollide {
    btDbvtBroadphase& broadphase;
    btDbvtProxy* agent;
    AgentPairs(btDbvtBroadphase& bp, btDbvtProxy* a) : broadphase(bp), agent(a) {}
    void add(btDbvtProxy* other) {
        if (other == agent) return;
        broadphase.m_paircache->addOverlappingPair(agent, other);
        ++broadphase.m_newpairs;
    }
    void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        add(static_cast<btDbvtProxy*>(a->data == agent ? b->data : a->data));
    }
    void Process(const btDbvtNode* n) override { add(static_cast<btDbvtProxy*>(n->data)); }
};

bool sameVolume(const btDbvtVolume& a, const btDbvtVolume& b) { return a.Mins() == b.Mins() && a.Maxs() == b.Maxs(); }

}  // namespace

CrowdBroadphase::CrowdBroadphase() { movers_.reserve(1024); }

void CrowdBroadphase::noteMover(btDbvtProxy* p) {
    if (std::find(movers_.begin(), movers_.end(), p) == movers_.end()) movers_.push_back(p);
}

btBroadphaseProxy* CrowdBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                void* userPtr, int group, int mask, btDispatcher* dispatcher) {
    auto* p = static_cast<btDbvtProxy*>(
        btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher));
    if (!isAgent(p)) movers_.push_back(p);
    return p;
}

void CrowdBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    const auto it = std::find(movers_.begin(), movers_.end(), static_cast<btDbvtProxy*>(proxy));
    if (it != movers_.end()) movers_.erase(it);
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void CrowdBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher* dispatcher) {
    auto* p = static_cast<btDbvtProxy*>(proxy);
    const bool wasFixed = !inDynamicSet(p);
    if (!isAgent(p)) {
        btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
        if (wasFixed) movers_.push_back(p);
        return;
    }
    const btDbvtVolume before = p->leaf->volume;
    // Bullet re-files the leaf (or keeps it, when its grown bounds still hold the new ones) without
    // searching; the search follows here, where it can leave out the crowd.
    m_deferedcollide = true;
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    m_deferedcollide = false;
    if (!wasFixed && sameVolume(before, p->leaf->volume)) return;
    agentFiled_ = true;
    AgentPairs pairs(*this, p);
    m_sets[FIXED_SET].collideTTpersistentStack(m_sets[FIXED_SET].m_root, p->leaf, pairs);
    const btDbvtVolume& v = p->leaf->volume;
    for (btDbvtProxy* m : movers_) {
        if (inDynamicSet(m) && Intersect(m->leaf->volume, v)) pairs.add(m);
    }
}

void CrowdBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    // Bullet checks at least as many pairs for separation as its searches met, the crowd's own among them,
    // which in a crowd is all of them: so that a pair a crowd member left goes at the same step as it would
    // there, every pair is checked whenever an agent was re-filed.
    if (agentFiled_) m_newpairs = std::max(m_newpairs, m_paircache->getNumOverlappingPairs());
    agentFiled_ = false;
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
    // The collide has moved what rested for a few steps into the fixed tree; the rest is listed anew,
    // in the tree's own order.
    movers_.clear();
    for (int stage = 0; stage < STAGECOUNT; ++stage) {
        for (btDbvtProxy* p = m_stageRoots[stage]; p; p = p->links[1]) {
            if (!isAgent(p)) movers_.push_back(p);
        }
    }
}

void CrowdBroadphase::groupChanged(btBroadphaseProxy* proxy) {
    auto* p = static_cast<btDbvtProxy*>(proxy);
    if (inDynamicSet(p) && !isAgent(p)) noteMover(p);
}

}  // namespace engine
