#pragma once
// The Detour side of NavWorld, shared by its source files and by nothing else: NavWorld.cpp (the
// components' entry points), NavWorld_build.cpp (the tiled navmesh and its tile cache),
// NavWorld_obstacles.cpp (carving), NavWorld_crowd.cpp (agents, their paths and the frame) and
// NavWorld_paths.cpp (path and position queries).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavWorld.h"

namespace engine {

class Scene;

/// Blocks of the library's allocator made ready ahead of need (NavWorld.cpp).
void reserveLibraryBlocks(std::size_t size, std::size_t count);

constexpr unsigned short kWalkable = 0x01;   ///< The one polygon flag; the filters include only it.
constexpr double kMaxNavTiles = 16384;        ///< Most tiles a navmesh with 32-bit polygon references addresses.
constexpr int kMaxPathPolys = 1024;          ///< Longest polygon corridor a path query returns.
constexpr int kMaxCorners = 256;             ///< Most corners a straight path walk returns.
constexpr int kQueryNodes = 4096;            ///< Search nodes of the world's own path query.
constexpr float kMovedFromOutside = 1e-3f;   ///< A transform this far from where the world put it was moved.
constexpr float kSlideLimit = 2.0f;          ///< A destination moved at most this far slides the path's end.
constexpr float kSlideTolerance = 0.05f;     ///< Sliding must end this close to the new destination.
constexpr float kPartialReplan = 0.5f;       ///< A partial path is asked again once its destination moved this far.
constexpr float kRetargetMin = 0.05f;        ///< A complete path's end follows a destination moved at least this far...
constexpr float kRetargetShare = 0.01f;      ///< ...or this share of the agent's straight distance to it, if more.
constexpr float kTurnSpeedSq = 0.01f;
constexpr std::uint64_t kShortcutEvery = 2;   ///< Crowd steps between an agent's looks for a shortcut.        ///< Agents slower than 0.1 per second keep their heading.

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

inline float distXZ(const float* a, glm::vec3 b) { return std::hypot(a[0] - b.x, a[2] - b.z); }
inline float distXZ(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
inline glm::vec3 toVec(const float* p) { return {p[0], p[1], p[2]}; }

inline float yawOf(const glm::quat& q) {
    // Heading about +y, measured from +z toward +x, from the object's right direction so that boxes
    // turned upside down keep their footprint.
    const glm::vec3 right = q * glm::vec3(1.0f, 0.0f, 0.0f);
    return std::atan2(-right.z, right.x);
}

inline float wrapAngle(float a) {
    while (a > glm::pi<float>()) a -= glm::two_pi<float>();
    while (a < -glm::pi<float>()) a += glm::two_pi<float>();
    return a;
}

inline bool pendingState(unsigned char s) {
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
    /// Blocks for the tiles' data when obstacles rebuild them, of their sizes and of the next size up.
    void reserveTileBlocks() const;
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

}  // namespace engine
