/*
 * Links the agent and obstacle components to the navigation state in `Impl`, and decides when the
 * navmesh is built. A component registers and gets a slot, the index of its record; later calls
 * find the record by that slot, so record and slot must change together. A scene change may only
 * mark the mesh dirty, and `ensureBuilt` then builds it at the next frame, warp or mesh query.
 * Answers about a path are read from the crowd agent's target state, and an agent outside the
 * crowd gets a fixed answer instead. The library's allocations are also routed through a recycler
 * here.
 */
#include "engine/nav/NavWorld.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>

#include <DetourAlloc.h>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavWorldImpl.h"

namespace engine {

namespace {

std::atomic<std::uint64_t> g_libraryAllocations{0};

// The library's blocks come from the engine's recycler (over the program's operator new): a tile rebuilt
// for each obstacle change takes the block its previous data gave back.
BlockRecycler g_blocks;
constexpr std::size_t kRoundFrom = 128;   ///< Larger requests are rounded up to a power of two [bytes].

// A tile rebuilt after a cut is a few bytes longer or shorter each time; rounded up to a power of two, its
// data goes on landing in a class that already has blocks waiting (see reserveTileBlocks), rather than in
// a new one of the recycler's fine small classes.
std::size_t roundedUp(std::size_t size) {
    if (size <= kRoundFrom) return size;
    // Starts at 256 and doubles until the request fits: 129 to 256 bytes give 256, 300 bytes give
    // 512.
    std::size_t c = 2 * kRoundFrom;
    while (c < size) c <<= 1;
    return c;
}

void* countedAlloc(size_t size, dtAllocHint) {
    g_libraryAllocations.fetch_add(1, std::memory_order_relaxed);
    return g_blocks.take(roundedUp(size));
}

// Giving a block back does not lower the count, so two equal readings mean that nothing was asked
// for in between.
void countedFree(void* p) { g_blocks.give(p); }

}  // namespace

// The size goes to the recycler as given, without the rounding that `countedAlloc` applies.
void reserveLibraryBlocks(std::size_t size, std::size_t count) { g_blocks.reserve(size, count); }

// `Impl` keeps a reference to `settings_`, which is declared before `impl_` and so is made first
// and destroyed last.
NavWorld::NavWorld() : impl_(std::make_unique<Impl>(settings_)) {
    static std::once_flag counting;
    // The allocator belongs to the whole process, so it is set once, before this world builds
    // anything: a block must be freed by the allocator that gave it.
    std::call_once(counting, [] { dtAllocSetCustom(countedAlloc, countedFree); });
}

// Defined here because `unique_ptr` needs the complete `Impl` to delete it.
NavWorld::~NavWorld() = default;

NavWorld& NavWorld::get() { return Engine::current().system<NavWorld>(); }

std::uint64_t NavWorld::libraryAllocations() { return g_libraryAllocations.load(std::memory_order_relaxed); }

bool NavWorld::build() { return impl_->build(Engine::current()); }

bool NavWorld::hasNavMesh() {
    ensureBuilt();
    return impl_->mesh != nullptr;
}

int NavWorld::tileCount() {
    ensureBuilt();
    const dtNavMesh* mesh = impl_->mesh;
    if (!mesh) return 0;
    int n = 0;
    // `getMaxTiles` is the capacity of the mesh; a slot without a header holds no tile.
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* t = mesh->getTile(i);
        if (t && t->header) ++n;
    }
    return n;
}

int NavWorld::crowdSize() const {
    int n = 0;
    for (const AgentRecord& r : impl_->agents) n += r.crowd >= 0 ? 1 : 0;
    return n;
}

bool NavWorld::obstaclesUpToDate() const {
    const Impl& m = *impl_;
    if (!m.cache) return true;
    if (m.requestsPending || !m.removals.empty()) return false;
    // A cut refused for want of room also counts as placed, so it does not hold the answer at
    // false for good.
    for (const ObstacleRecord& r : m.obstacles) {
        if (!r.placed || m.stale(r)) return false;
    }
    return true;
}

void NavWorld::ensureBuilt() {
    if (!impl_->dirty) return;
    Engine* e = Engine::currentOrNull();
    // Returning here leaves `dirty` set, so the next call tries again.
    if (!e || e->scenes().isUnloading()) return;
    impl_->build(*e);
}

void NavWorld::frameUpdate(float dt) {
    ensureBuilt();
    if (impl_->crowd) impl_->frame(dt);
}

void NavWorld::sceneLoaded(Scene& scene) {
    // A scene without static solids leaves a current mesh alone, and with it the paths on it.
    if (impl_->dirty || NavGeometry::hasStaticSolids(scene)) build();
}

void NavWorld::sceneStarting(Scene&) {
    // Records still registered hold slots into this `Impl`, so it is replaced only when there are
    // none. The new one starts dirty and is built on demand.
    if (!impl_->agents.empty() || !impl_->obstacles.empty()) return;
    impl_.reset();
    impl_ = std::make_unique<Impl>(settings_);
}

void NavWorld::sceneUnloading(Scene& scene) {
    auto& src = impl_->sources;
    auto it = std::find(src.begin(), src.end(), &scene);
    if (it == src.end()) return;
    // The pointer goes now, since the scene is about to end; the rebuild waits until unloading is
    // over.
    src.erase(it);
    impl_->dirty = true;
}

void NavWorld::addAgent(NavMeshAgent& a) {
    Impl& m = *impl_;
    if (a.slot_ >= 0) return;
    a.slot_ = static_cast<int>(m.agents.size());
    AgentRecord r;
    r.agent = &a;
    m.agents.push_back(r);
    // While a build is due the agent only gets its record, as the build places the live agents.
    if (!m.dirty) m.joinCrowd(m.agents.back());
}

void NavWorld::removeAgent(NavMeshAgent& a) {
    Impl& m = *impl_;
    if (a.slot_ < 0) return;
    const std::size_t i = static_cast<std::size_t>(a.slot_);
    m.leaveCrowd(m.agents[i]);
    // The last record fills the gap, so slots stay dense: removing slot 0 of three moves record 2
    // to slot 0 and tells its agent. References to records do not survive this.
    m.agents[i] = m.agents.back();
    m.agents[i].agent->slot_ = static_cast<int>(i);
    m.agents.pop_back();
    // Must come last: when the agent held the last slot, the lines above have just written its old
    // index back.
    a.slot_ = -1;
}

bool NavWorld::requestDestination(NavMeshAgent& a) {
    AgentRecord& r = impl_->agents[static_cast<std::size_t>(a.slot_)];
    // Outside the crowd the destination waits for the join; it is pending only while a build is due.
    if (r.crowd < 0) return impl_->dirty;
    return impl_->requestPath(r, false);
}

void NavWorld::resetPath(NavMeshAgent& a) {
    AgentRecord& r = impl_->agents[static_cast<std::size_t>(a.slot_)];
    if (r.crowd >= 0) impl_->crowd->resetMoveTarget(r.crowd);
    r.failed = false;
    r.offMesh = false;
    // Makes the cached remaining distance out of date even within the same crowd step.
    ++r.pathSerial;
}

bool NavWorld::warp(NavMeshAgent& a, glm::vec3 position) {
    ensureBuilt();
    Impl& m = *impl_;
    AgentRecord& r = m.agents[static_cast<std::size_t>(a.slot_)];
    dtPolyRef ref = 0;
    float onMesh[3];
    // Looked up before anything changes, so a failed warp leaves the agent in the crowd with its
    // path.
    if (!m.nearest(position, settings_.queryExtents, ref, onMesh)) return false;
    m.leaveCrowd(r);
    // Set before the join, which starts from the transform. With the navmesh at height 1.0 and a
    // `baseOffset` of 0.5 the transform goes to 1.5.
    a.transform().setPosition({onMesh[0], onMesh[1] + a.baseOffset, onMesh[2]});
    return m.joinCrowd(r);
}

float NavWorld::remainingDistance(const NavMeshAgent& a) const {
    Impl& m = *impl_;
    AgentRecord& r = m.agents[static_cast<std::size_t>(a.slot_)];
    if (r.crowd < 0) return std::numeric_limits<float>::infinity();
    const dtCrowdAgent* ag = m.crowd->getAgent(r.crowd);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return std::numeric_limits<float>::infinity();
    // The cached distance holds for one crowd step and one path serial, so repeated calls in a
    // frame walk the corridor at most once.
    if (r.remainingStep == m.step && r.remainingPath == r.pathSerial) return r.remaining;
    // Near the end the crowd's own corners give the answer; farther away the corridor is walked.
    r.remaining = Impl::endInSight(*ag);
    // Negative means that the end is not among the crowd's corners. The walk uses the scratch
    // buffers shared by the world's queries.
    if (r.remaining < 0.0f) {
        r.remaining = m.straightLength(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(), ag->corridor.getPathCount());
    }
    r.remainingStep = m.step;
    r.remainingPath = r.pathSerial;
    return r.remaining;
}

bool NavWorld::pathPending(const NavMeshAgent& a) const {
    const Impl& m = *impl_;
    const AgentRecord& r = m.agents[static_cast<std::size_t>(a.slot_)];
    if (r.crowd < 0) return m.dirty;
    return pendingState(m.crowd->getAgent(r.crowd)->targetState);
}

bool NavWorld::hasPath(const NavMeshAgent& a) const {
    const Impl& m = *impl_;
    const AgentRecord& r = m.agents[static_cast<std::size_t>(a.slot_)];
    return r.crowd >= 0 && m.crowd->getAgent(r.crowd)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

NavMeshPathStatus NavWorld::pathStatus(const NavMeshAgent& a) const {
    const Impl& m = *impl_;
    const AgentRecord& r = m.agents[static_cast<std::size_t>(a.slot_)];
    if (r.crowd < 0) return NavMeshPathStatus::PathInvalid;
    const dtCrowdAgent* ag = m.crowd->getAgent(r.crowd);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return NavMeshPathStatus::PathInvalid;
    return m.partial(r, *ag) ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
}

glm::vec3 NavWorld::velocity(const NavMeshAgent& a) const {
    const Impl& m = *impl_;
    const AgentRecord& r = m.agents[static_cast<std::size_t>(a.slot_)];
    if (r.crowd < 0) return glm::vec3(0.0f);
    return toVec(m.crowd->getAgent(r.crowd)->vel);
}

bool NavWorld::isOnNavMesh(const NavMeshAgent& a) const { return impl_->agents[static_cast<std::size_t>(a.slot_)].crowd >= 0; }

void NavWorld::addObstacle(NavMeshObstacle& o) {
    Impl& m = *impl_;
    if (o.slot_ >= 0) return;
    o.slot_ = static_cast<int>(m.obstacles.size());
    ObstacleRecord r;
    r.obstacle = &o;
    m.obstacles.push_back(r);
    if (m.cache) m.placeObstacle(m.obstacles.back());
}

void NavWorld::removeObstacle(NavMeshObstacle& o) {
    Impl& m = *impl_;
    if (o.slot_ < 0) return;
    const std::size_t i = static_cast<std::size_t>(o.slot_);
    m.unplaceObstacle(m.obstacles[i]);
    m.obstacles[i] = m.obstacles.back();
    // Same swap as in `removeAgent`; the cut was withdrawn first, while the record still held its
    // handle.
    m.obstacles[i].obstacle->slot_ = static_cast<int>(i);
    m.obstacles.pop_back();
    o.slot_ = -1;
}

bool NavWorld::carved(const NavMeshObstacle& o) const {
    const Impl& m = *impl_;
    const ObstacleRecord& r = m.obstacles[static_cast<std::size_t>(o.slot_)];
    // `requestsPending` covers all obstacles, so one unfinished change makes this false for the
    // others too.
    if (!r.ref || !m.cache || m.requestsPending) return false;
    const dtTileCacheObstacle* ob = m.cache->getObstacleByRef(r.ref);
    return ob && ob->state == DT_OBSTACLE_PROCESSED;
}

}  // namespace engine
