#include "engine/nav/NavWorld.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"

namespace engine {

namespace {

constexpr unsigned short kWalkable = 0x01;   ///< The one polygon flag; the filters include only it.
constexpr double kMaxNavTiles = 16384;        ///< Most tiles a navmesh with 32-bit polygon references addresses.
constexpr int kMaxPathPolys = 1024;          ///< Longest polygon corridor a path query returns.
constexpr int kMaxCorners = 256;             ///< Most corners a straight path walk returns.
constexpr int kQueryNodes = 4096;            ///< Search nodes of the world's own path query.
constexpr float kMovedFromOutside = 1e-3f;   ///< A transform this far from where the world put it was moved.
constexpr float kSlideLimit = 2.0f;          ///< A destination moved at most this far slides the path's end.
constexpr float kSlideTolerance = 0.05f;     ///< Sliding must end this close to the new destination.
constexpr float kPartialReplan = 0.5f;       ///< A partial path is asked again once its destination moved this far.
constexpr float kTurnSpeedSq = 0.01f;        ///< Agents slower than 0.1 per second keep their heading.

std::atomic<std::uint64_t> g_libraryAllocations{0};

void* countedAlloc(size_t size, dtAllocHint) {
    g_libraryAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}

void countedFree(void* p) { std::free(p); }

// Layers are stored as built: they take a few hundred kilobytes for an arena, and a tile rebuild (each
// obstacle change) then skips a decompression.
struct StoredLayers : dtTileCacheCompressor {
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override {
        if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(compressed, buffer, static_cast<std::size_t>(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override {
        if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(buffer, compressed, static_cast<std::size_t>(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

// Scratch memory of tile rebuilds; the tile cache resets it before each tile. A rebuild that needs more
// than the arena holds takes the rest from the heap once, and the arena grows to fit at the next reset,
// so after the first rebuilds no tile touches the heap. It never refuses: a refused allocation would make
// the tile cache drop the tile, and the obstacle with it.
class TileArena : public dtTileCacheAlloc {
public:
    TileArena() { grow(256 * 1024); }
    ~TileArena() override {
        releaseOverflow();
        std::free(buffer_);
    }
    TileArena(const TileArena&) = delete;
    TileArena& operator=(const TileArena&) = delete;

    void reset() override {
        releaseOverflow();
        if (highWater_ > capacity_) grow(highWater_ + highWater_ / 4);
        top_ = 0;
        used_ = 0;
    }
    void* alloc(const size_t size) override {
        const std::size_t aligned = (size + 15u) & ~std::size_t(15);
        used_ += aligned;
        highWater_ = std::max(highWater_, used_);
        if (top_ + aligned <= capacity_) {
            void* p = buffer_ + top_;
            top_ += aligned;
            return p;
        }
        auto* block = static_cast<unsigned char*>(std::malloc(aligned + 16u));
        if (!block) return nullptr;
        *reinterpret_cast<unsigned char**>(block) = overflow_;
        overflow_ = block;
        return block + 16;
    }
    void free(void*) override {}   // everything goes at the next reset

private:
    void grow(std::size_t capacity) {
        std::free(buffer_);
        buffer_ = static_cast<unsigned char*>(std::malloc(capacity));
        capacity_ = buffer_ ? capacity : 0;
    }
    void releaseOverflow() {
        while (overflow_) {
            unsigned char* next = *reinterpret_cast<unsigned char**>(overflow_);
            std::free(overflow_);
            overflow_ = next;
        }
    }
    unsigned char* buffer_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t top_ = 0;
    std::size_t used_ = 0;
    std::size_t highWater_ = 0;
    unsigned char* overflow_ = nullptr;
};

// Without a flag no filter passes a polygon and no path is ever found; every polygon the tile cache
// makes is walkable ground (carved cells make none).
struct FlagWalkable : dtTileCacheMeshProcess {
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override {
        for (int i = 0; i < params->polyCount; ++i) {
            polyFlags[i] = polyAreas[i] == DT_TILECACHE_WALKABLE_AREA ? kWalkable : 0;
        }
    }
};

// Sends the build's warnings and errors to the engine log.
class BuildContext : public rcContext {
public:
    BuildContext() : rcContext(true) {}

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR) Log::get().error("navmesh build: " + std::string(msg, static_cast<std::size_t>(len)));
        else if (category == RC_LOG_WARNING) Log::get().warning("navmesh build: " + std::string(msg, static_cast<std::size_t>(len)));
    }
};

struct HeightfieldFree { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct CompactFree { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct LayerSetFree { void operator()(rcHeightfieldLayerSet* p) const { rcFreeHeightfieldLayerSet(p); } };

float distXZ(const float* a, glm::vec3 b) { return std::hypot(a[0] - b.x, a[2] - b.z); }
float distXZ(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
glm::vec3 toVec(const float* p) { return {p[0], p[1], p[2]}; }

float yawOf(const glm::quat& q) {
    // Heading about +y, measured from +z toward +x, from the object's right direction so that boxes
    // turned upside down keep their footprint.
    const glm::vec3 right = q * glm::vec3(1.0f, 0.0f, 0.0f);
    return std::atan2(-right.z, right.x);
}

float wrapAngle(float a) {
    while (a > glm::pi<float>()) a -= glm::two_pi<float>();
    while (a < -glm::pi<float>()) a += glm::two_pi<float>();
    return a;
}

bool pendingState(unsigned char s) {
    return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

/// Build values in grid cells, derived once per build from the settings.
struct Grid {
    float cs, ch;
    int walkableHeight, walkableClimb, walkableRadius, border, tileSize;
    float slope;
    float reach;          ///< A target this far from the navmesh still counts as reached [world units].
    glm::vec3 bmin, bmax;
    int tilesX, tilesZ;
};

}  // namespace

namespace {

/// The world box of an obstacle's cut, grown by the agent radius.
struct Shape {
    glm::vec3 center{0.0f};
    glm::vec3 halfExtents{0.0f};
    float yaw = 0.0f;        ///< About +y [radians]; used when `oriented`.
    bool oriented = false;   ///< Turned about +y only; otherwise an upright box of the turned box's bounds.
};

struct AgentRecord {
    NavMeshAgent* agent = nullptr;      ///< Borrowed; the record goes when the agent stops being live.
    int crowd = -1;                     ///< Slot in the crowd, or -1 outside it.
    bool offMesh = false;               ///< The destination lies farther from the navmesh than a path reaches.
    bool failed = false;                ///< The last destination had no navmesh near it.
    bool joinTried = false;             ///< A join failed at `joinTriedAt`; tried again once the agent moves.
    glm::vec3 requested{0.0f};          ///< Destination of the last request handed to the crowd.
    glm::vec3 written{0.0f};            ///< Position last written to the transform.
    glm::vec3 joinTriedAt{0.0f};
    std::uint64_t pathSerial = 0;       ///< Raised by every change of the path made outside the crowd's step.
    std::uint64_t remainingStep = ~std::uint64_t(0);   ///< Crowd step of the cached remaining distance.
    std::uint64_t remainingPath = 0;                   ///< Path serial of the cached remaining distance.
    float remaining = 0.0f;
    struct Applied { float speed, acceleration, radius, height, limit; bool stopped; };
    Applied applied{-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, false};   ///< Values last handed to the crowd.
};

struct ObstacleRecord {
    NavMeshObstacle* obstacle = nullptr;   ///< Borrowed, like the agents.
    dtObstacleRef ref = 0;                 ///< The tile cache's handle of the cut, or 0.
    bool placed = false;                   ///< `shape` is the cut that was asked for (or refused).
    bool reportedFull = false;             ///< Refused for want of room, and said so once.
    Shape shape{};
};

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

}  // namespace

struct NavWorld::Impl {
    explicit Impl(const Settings& s) : settings(s) {
        filter.setIncludeFlags(kWalkable);
        filter.setExcludeFlags(0);
        agents.reserve(static_cast<std::size_t>(std::max(s.maxAgents, 16)));
        obstacles.reserve(static_cast<std::size_t>(std::max(s.maxObstacles, 16)));
        removals.reserve(64);
    }
    ~Impl() {
        for (AgentRecord& r : agents) r.agent->slot_ = -1;
        for (ObstacleRecord& r : obstacles) r.obstacle->slot_ = -1;
        release();
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    const Settings& settings;
    dtNavMesh* mesh = nullptr;          ///< Owned, like the three below; freed by release().
    dtTileCache* cache = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    StoredLayers layers;
    TileArena arena;
    FlagWalkable flagger;
    dtQueryFilter filter;
    Grid grid{};

    std::vector<AgentRecord> agents;          ///< One per live agent, at the agent's slot.
    std::vector<ObstacleRecord> obstacles;    ///< One per live obstacle, at the obstacle's slot.
    std::vector<dtObstacleRef> removals;      ///< Removals refused by a full request queue; asked again.
    std::vector<const Scene*> sources;        ///< Scenes whose solids are in the navmesh.
    bool dirty = true;               ///< The loaded scenes changed since the last build.
    bool requestsPending = false;    ///< Obstacle changes not yet in the navmesh.
    bool meshChanged = false;        ///< Obstacle changes reached the navmesh since the agents last re-planned.
    bool crowdFullReported = false;
    std::uint64_t step = 0;          ///< Crowd steps (and builds) so far.

    // Scratch buffers of the queries, sized once.
    dtPolyRef polys[kMaxPathPolys];
    float corners[kMaxCorners * 3];
    unsigned char cornerFlags[kMaxCorners];
    dtPolyRef cornerPolys[kMaxCorners];

    void release() {
        if (crowd) dtFreeCrowd(crowd);
        if (query) dtFreeNavMeshQuery(query);
        if (cache) dtFreeTileCache(cache);
        if (mesh) dtFreeNavMesh(mesh);
        crowd = nullptr;
        query = nullptr;
        cache = nullptr;
        mesh = nullptr;
    }

    float dropOf() const { return std::max(2.0f * grid.ch, settings.agentMaxClimb); }

    bool nearest(glm::vec3 p, const glm::vec3& extents, dtPolyRef& ref, float* out, bool* over = nullptr) {
        ref = 0;
        if (!query) return false;
        bool isOver = false;
        const float c[3] = {p.x, p.y, p.z};
        const dtStatus st = query->findNearestPoly(c, &extents.x, &filter, &ref, out, &isOver);
        if (over) *over = isOver;
        return dtStatusSucceed(st) && ref != 0;
    }

    /// The target `p`, whose nearest navmesh point is `onMesh`, lies farther from the navmesh than a path
    /// brings an agent (inside a carved obstacle, beyond an edge).
    bool beyondReach(glm::vec3 p, const float* onMesh, bool over) const { return !over && distXZ(onMesh, p) > grid.reach; }

    /// Walks the straight path along a corridor and sums its legs.
    float straightLength(const float* from, const float* to, const dtPolyRef* path, int npath) {
        int n = 0;
        const dtStatus st = query->findStraightPath(from, to, path, npath, corners, cornerFlags, cornerPolys, &n, kMaxCorners, 0);
        if (dtStatusFailed(st) || n == 0) return dtVdist(from, to);
        float sum = dtVdist(from, corners);
        for (int i = 1; i < n; ++i) sum += dtVdist(corners + (i - 1) * 3, corners + i * 3);
        // A walk cut short by the corner buffer goes on straight to the end.
        if (!(cornerFlags[n - 1] & DT_STRAIGHTPATH_END)) sum += dtVdist(corners + (n - 1) * 3, to);
        return sum;
    }

    bool build(Engine& engine);
    void placeObstacle(ObstacleRecord& r);
    void unplaceObstacle(ObstacleRecord& r);
    void updateObstacles();
    /// The obstacle's cut is not the one its fields and pose ask for.
    bool stale(const ObstacleRecord& r) const;
    void replanAfterCarving();
    bool joinCrowd(AgentRecord& r);
    void leaveCrowd(AgentRecord& r);
    bool requestPath(AgentRecord& r, bool force);
    float speedLimit(const AgentRecord& r) const;
    /// Length of the path left when its end is among the corners the crowd steers by; -1 otherwise.
    static float endInSight(const dtCrowdAgent& ag);
    void applyParams(AgentRecord& r, float limit);
    void writeBack(AgentRecord& r, const float* pos, bool force = false);
    void frame(float dt);
    bool partial(const AgentRecord& r, const dtCrowdAgent& ag) const {
        return r.offMesh || ag.corridor.getLastPoly() != ag.targetRef;
    }
};

namespace {

/// Rasterises the triangles around one tile and appends its height layers, as tile cache data.
bool buildTileLayers(BuildContext& ctx, const NavGeometry& geo, const Grid& g, StoredLayers& layers, int tx, int tz,
                     std::vector<std::pair<unsigned char*, int>>& out) {
    const float tileWorld = static_cast<float>(g.tileSize) * g.cs;
    const float pad = static_cast<float>(g.border) * g.cs;
    const float bmin[3] = {g.bmin.x + static_cast<float>(tx) * tileWorld - pad, g.bmin.y,
                           g.bmin.z + static_cast<float>(tz) * tileWorld - pad};
    const float bmax[3] = {g.bmin.x + static_cast<float>(tx + 1) * tileWorld + pad, g.bmax.y,
                           g.bmin.z + static_cast<float>(tz + 1) * tileWorld + pad};
    const int side = g.tileSize + 2 * g.border;

    std::vector<int> tris;
    for (int t = 0; t < geo.triangleCount(); ++t) {
        float lo[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
        float hi[2] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
        for (int k = 0; k < 3; ++k) {
            const float* v = &geo.vertices[static_cast<std::size_t>(geo.triangles[static_cast<std::size_t>(t * 3 + k)]) * 3];
            lo[0] = std::min(lo[0], v[0]);
            hi[0] = std::max(hi[0], v[0]);
            lo[1] = std::min(lo[1], v[2]);
            hi[1] = std::max(hi[1], v[2]);
        }
        if (hi[0] < bmin[0] || lo[0] > bmax[0] || hi[1] < bmin[2] || lo[1] > bmax[2]) continue;
        tris.insert(tris.end(), geo.triangles.begin() + t * 3, geo.triangles.begin() + t * 3 + 3);
    }
    if (tris.empty()) return true;
    const int nt = static_cast<int>(tris.size() / 3);
    std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);

    std::unique_ptr<rcHeightfield, HeightfieldFree> hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, side, side, bmin, bmax, g.cs, g.ch)) return false;
    rcMarkWalkableTriangles(&ctx, g.slope, geo.vertices.data(), geo.vertexCount(), tris.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, geo.vertices.data(), geo.vertexCount(), tris.data(), areas.data(), nt, *hf, g.walkableClimb)) {
        return false;
    }
    rcFilterLowHangingWalkableObstacles(&ctx, g.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, g.walkableHeight, g.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, g.walkableHeight, *hf);

    std::unique_ptr<rcCompactHeightfield, CompactFree> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, g.walkableHeight, g.walkableClimb, *hf, *chf)) return false;
    hf.reset();
    if (!rcErodeWalkableArea(&ctx, g.walkableRadius, *chf)) return false;

    std::unique_ptr<rcHeightfieldLayerSet, LayerSetFree> lset(rcAllocHeightfieldLayerSet());
    if (!lset || !rcBuildHeightfieldLayers(&ctx, *chf, g.border, g.walkableHeight, *lset)) return false;

    for (int i = 0; i < lset->nlayers; ++i) {
        const rcHeightfieldLayer& layer = lset->layers[i];
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        header.ty = tz;
        header.tlayer = i;
        dtVcopy(header.bmin, layer.bmin);
        dtVcopy(header.bmax, layer.bmax);
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        unsigned char* data = nullptr;
        int size = 0;
        const dtStatus st = dtBuildTileCacheLayer(&layers, &header, layer.heights, layer.areas, layer.cons, &data, &size);
        if (dtStatusFailed(st)) return false;
        out.emplace_back(data, size);
    }
    return true;
}

}  // namespace

bool NavWorld::Impl::build(Engine& engine) {
    for (AgentRecord& r : agents) { r.crowd = -1; r.joinTried = false; }
    for (ObstacleRecord& r : obstacles) { r.ref = 0; r.placed = false; r.reportedFull = false; }
    removals.clear();
    release();
    dirty = false;
    requestsPending = false;
    meshChanged = false;
    crowdFullReported = false;
    ++step;

    NavGeometry geo;
    sources = geo.collect(engine.scenes());
    if (geo.empty()) return false;

    const Settings& s = settings;
    Grid& g = grid;
    g.cs = std::max(s.cellSize, 0.01f);
    g.ch = std::max(s.cellHeight, 0.01f);
    g.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / g.ch)));
    g.walkableClimb = std::max(0, static_cast<int>(std::floor(s.agentMaxClimb / g.ch)));
    g.walkableRadius = std::max(0, static_cast<int>(std::ceil(s.agentRadius / g.cs)));
    g.border = g.walkableRadius + 3;
    g.tileSize = std::clamp(s.tileSize, 8, 255 - 2 * g.border);   // layer sides are stored in a byte
    g.slope = std::clamp(s.agentMaxSlope, 0.0f, 89.9f);
    g.reach = static_cast<float>(g.walkableRadius + 1) * g.cs;
    g.bmin = geo.boundsMin - glm::vec3(0.0f, g.ch, 0.0f);
    g.bmax = geo.boundsMax + glm::vec3(0.0f, 2.0f * g.ch, 0.0f);
    const float tileWorld = static_cast<float>(g.tileSize) * g.cs;
    // Counted in doubles before anything is built: far-flung geometry would otherwise mean a loop over
    // billions of tiles (or a count past int), when a navmesh addresses at most kMaxNavTiles anyway.
    const double spanX = std::ceil((static_cast<double>(g.bmax.x) - g.bmin.x) / tileWorld);
    const double spanZ = std::ceil((static_cast<double>(g.bmax.z) - g.bmin.z) / tileWorld);
    if (!(spanX * spanZ <= kMaxNavTiles)) {
        engine.log().error("navmesh build: the static colliders span " + std::to_string(g.bmax.x - g.bmin.x) +
                           " x " + std::to_string(g.bmax.z - g.bmin.z) + " m, more tiles than a navmesh can address (" +
                           std::to_string(static_cast<int>(kMaxNavTiles)) + "); no navmesh");
        return false;
    }
    g.tilesX = std::max(1, static_cast<int>(spanX));
    g.tilesZ = std::max(1, static_cast<int>(spanZ));

    BuildContext ctx;
    std::vector<std::pair<unsigned char*, int>> blobs;
    auto freeBlobs = [&] {
        for (auto& b : blobs) dtFree(b.first);
        blobs.clear();
    };
    for (int tz = 0; tz < g.tilesZ; ++tz) {
        for (int tx = 0; tx < g.tilesX; ++tx) {
            if (!buildTileLayers(ctx, geo, g, layers, tx, tz, blobs)) {
                engine.log().error("navmesh build: tile " + std::to_string(tx) + "," + std::to_string(tz) +
                                   " failed and has no navmesh");
            }
        }
    }
    if (blobs.empty()) return false;

    // Polygon references are 32 bits here: tile and polygon bits share 22 of them.
    const unsigned int maxTiles = dtNextPow2(static_cast<unsigned int>(blobs.size()));
    const unsigned int tileBits = dtIlog2(maxTiles);
    if (tileBits > 14) {
        engine.log().error("navmesh build: " + std::to_string(blobs.size()) +
                           " tile layers are more than a navmesh can address (16384); raise NavWorld tileSize");
        freeBlobs();
        return false;
    }
    const unsigned int polyBits = std::min(16u, 22u - tileBits);

    dtTileCacheParams tcp{};
    dtVcopy(tcp.orig, &g.bmin.x);
    tcp.cs = g.cs;
    tcp.ch = g.ch;
    tcp.width = g.tileSize;
    tcp.height = g.tileSize;
    tcp.walkableHeight = s.agentHeight;
    tcp.walkableRadius = s.agentRadius;
    tcp.walkableClimb = s.agentMaxClimb;
    tcp.maxSimplificationError = 1.3f;
    tcp.maxTiles = static_cast<int>(maxTiles);
    tcp.maxObstacles = std::max(1, s.maxObstacles);
    cache = dtAllocTileCache();
    if (!cache || dtStatusFailed(cache->init(&tcp, &arena, &layers, &flagger))) {
        engine.log().error("navmesh build: the tile cache could not be made");
        freeBlobs();
        release();
        return false;
    }

    dtNavMeshParams np{};
    dtVcopy(np.orig, &g.bmin.x);
    np.tileWidth = tileWorld;
    np.tileHeight = tileWorld;
    np.maxTiles = static_cast<int>(maxTiles);
    np.maxPolys = 1 << polyBits;
    mesh = dtAllocNavMesh();
    if (!mesh || dtStatusFailed(mesh->init(&np))) {
        engine.log().error("navmesh build: the navmesh could not be made");
        freeBlobs();
        release();
        return false;
    }
    for (auto& b : blobs) {
        // Once added, the tile cache owns the layer and frees it.
        if (dtStatusFailed(cache->addTile(b.first, b.second, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) dtFree(b.first);
    }
    blobs.clear();
    for (int tz = 0; tz < g.tilesZ; ++tz) {
        for (int tx = 0; tx < g.tilesX; ++tx) cache->buildNavMeshTilesAt(tx, tz, mesh);
    }

    query = dtAllocNavMeshQuery();
    crowd = dtAllocCrowd();
    const float maxAgentRadius = std::max(1.0f, s.agentRadius * 2.0f);
    if (!query || dtStatusFailed(query->init(mesh, kQueryNodes)) || !crowd ||
        !crowd->init(std::max(1, s.maxAgents), maxAgentRadius, mesh)) {
        engine.log().error("navmesh build: the path query or the crowd could not be made");
        release();
        return false;
    }
    dtQueryFilter* crowdFilter = crowd->getEditableFilter(0);
    crowdFilter->setIncludeFlags(kWalkable);
    crowdFilter->setExcludeFlags(0);

    // The navmesh answers with every obstacle cut in from the start. The tile cache takes a limited
    // number of requests at a time; a full queue is worked off before the next obstacle.
    auto workOff = [&] {
        bool upToDate = false;
        for (int i = 0; i < (1 << 16) && !upToDate; ++i) cache->update(0.0f, mesh, &upToDate);
        requestsPending = !upToDate;
    };
    for (ObstacleRecord& r : obstacles) {
        placeObstacle(r);
        if (!r.placed) {
            workOff();
            placeObstacle(r);
        }
    }
    workOff();

    for (AgentRecord& r : agents) joinCrowd(r);
    return true;
}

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

namespace {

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

NavWorld::NavWorld() : impl_(std::make_unique<Impl>(settings_)) {
    static std::once_flag counting;
    std::call_once(counting, [] { dtAllocSetCustom(countedAlloc, countedFree); });
}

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
    for (const ObstacleRecord& r : m.obstacles) {
        if (!r.placed || m.stale(r)) return false;
    }
    return true;
}

void NavWorld::ensureBuilt() {
    if (!impl_->dirty) return;
    Engine* e = Engine::currentOrNull();
    if (!e || e->scenes().isUnloading()) return;
    impl_->build(*e);
}

void NavWorld::frameUpdate(float dt) {
    ensureBuilt();
    if (impl_->crowd) impl_->frame(dt);
}

void NavWorld::sceneLoaded(Scene& scene) {
    if (impl_->dirty || NavGeometry::hasStaticSolids(scene)) build();
}

void NavWorld::sceneUnloading(Scene& scene) {
    auto& src = impl_->sources;
    auto it = std::find(src.begin(), src.end(), &scene);
    if (it == src.end()) return;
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
    if (!m.dirty) m.joinCrowd(m.agents.back());
}

void NavWorld::removeAgent(NavMeshAgent& a) {
    Impl& m = *impl_;
    if (a.slot_ < 0) return;
    const std::size_t i = static_cast<std::size_t>(a.slot_);
    m.leaveCrowd(m.agents[i]);
    m.agents[i] = m.agents.back();
    m.agents[i].agent->slot_ = static_cast<int>(i);
    m.agents.pop_back();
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
    ++r.pathSerial;
}

bool NavWorld::warp(NavMeshAgent& a, glm::vec3 position) {
    ensureBuilt();
    Impl& m = *impl_;
    AgentRecord& r = m.agents[static_cast<std::size_t>(a.slot_)];
    dtPolyRef ref = 0;
    float onMesh[3];
    if (!m.nearest(position, settings_.queryExtents, ref, onMesh)) return false;
    m.leaveCrowd(r);
    a.transform().setPosition({onMesh[0], onMesh[1] + a.baseOffset, onMesh[2]});
    return m.joinCrowd(r);
}

float NavWorld::remainingDistance(const NavMeshAgent& a) const {
    Impl& m = *impl_;
    AgentRecord& r = m.agents[static_cast<std::size_t>(a.slot_)];
    if (r.crowd < 0) return std::numeric_limits<float>::infinity();
    const dtCrowdAgent* ag = m.crowd->getAgent(r.crowd);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return std::numeric_limits<float>::infinity();
    if (r.remainingStep == m.step && r.remainingPath == r.pathSerial) return r.remaining;
    // Near the end the crowd's own corners give the answer; farther away the corridor is walked.
    r.remaining = Impl::endInSight(*ag);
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
    m.obstacles[i].obstacle->slot_ = static_cast<int>(i);
    m.obstacles.pop_back();
    o.slot_ = -1;
}

bool NavWorld::carved(const NavMeshObstacle& o) const {
    const Impl& m = *impl_;
    const ObstacleRecord& r = m.obstacles[static_cast<std::size_t>(o.slot_)];
    if (!r.ref || !m.cache || m.requestsPending) return false;
    const dtTileCacheObstacle* ob = m.cache->getObstacleByRef(r.ref);
    return ob && ob->state == DT_OBSTACLE_PROCESSED;
}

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
    if (!m.query || !(maxDistance > 0.0f)) return false;
    dtPolyRef ref = 0;
    float onMesh[3];
    if (!m.nearest(position, glm::vec3(maxDistance), ref, onMesh)) return false;
    if (glm::distance(toVec(onMesh), position) > maxDistance) return false;
    hit = toVec(onMesh);
    return true;
}

}  // namespace engine
