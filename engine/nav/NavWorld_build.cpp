// The build: the loaded scenes' static solids rasterised tile by tile into height layers, which the tile
// cache keeps and turns into navmesh tiles (again whenever obstacles change them).
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavWorldImpl.h"

namespace engine {

namespace {

// Sends the build's warnings and errors to the engine log.
class BuildContext : public rcContext {
public:
    BuildContext() : rcContext(true) {}

protected:
    // Takes exactly len characters, so nothing here relies on a terminator. Progress messages
    // match neither branch and are dropped.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR) Log::get().error("navmesh build: " + std::string(msg, static_cast<std::size_t>(len)));
        else if (category == RC_LOG_WARNING) Log::get().warning("navmesh build: " + std::string(msg, static_cast<std::size_t>(len)));
    }
};

// Recast's objects must go back through their own free functions. As deleters these cover each
// early return in buildTileLayers, so a failed step leaks no intermediate grid.
struct HeightfieldFree { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct CompactFree { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct LayerSetFree { void operator()(rcHeightfieldLayerSet* p) const { rcFreeHeightfieldLayerSet(p); } };

/// Rasterises the triangles around one tile and appends its height layers, as tile cache data.
bool buildTileLayers(BuildContext& ctx, const NavGeometry& geo, const Grid& g, StoredLayers& layers, int tx, int tz,
                     std::vector<std::pair<unsigned char*, int>>& out) {
    // The tile is rasterised with a margin on all four sides, because erosion and the ledge filter
    // need to see the ground beyond its edge. With 48 cells of 0.3, and a border of 5, tile 1 runs
    // from 14.4 - 1.5 = 12.9 to 28.8 + 1.5 = 30.3 from the grid's origin: 17.4 wide, which is the
    // 58 cells of side.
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
        // Compares bounding boxes in x and z only, so a triangle may be kept though it misses the
        // tile. One that crosses a tile edge or lies in a margin is kept by several tiles.
        if (hi[0] < bmin[0] || lo[0] > bmax[0] || hi[1] < bmin[2] || lo[1] > bmax[2]) continue;
        tris.insert(tris.end(), geo.triangles.begin() + t * 3, geo.triangles.begin() + t * 3 + 3);
    }
    // A tile without geometry is a success that adds no layers; false is kept for real failures,
    // which build logs.
    if (tris.empty()) return true;
    const int nt = static_cast<int>(tris.size() / 3);
    // Area 0 means not walkable. Marking changes only triangles within the slope limit; steeper
    // ones are still rasterised and so still block the space they fill.
    std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);

    std::unique_ptr<rcHeightfield, HeightfieldFree> hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, side, side, bmin, bmax, g.cs, g.ch)) return false;
    rcMarkWalkableTriangles(&ctx, g.slope, geo.vertices.data(), geo.vertexCount(), tris.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, geo.vertices.data(), geo.vertexCount(), tris.data(), areas.data(), nt, *hf, g.walkableClimb)) {
        return false;
    }
    // The order matters: the first filter makes low steps walkable again, and the next two take
    // away ledges and spans without headroom. Run later, it could bring back what they had
    // removed.
    rcFilterLowHangingWalkableObstacles(&ctx, g.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, g.walkableHeight, g.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, g.walkableHeight, *hf);

    std::unique_ptr<rcCompactHeightfield, CompactFree> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, g.walkableHeight, g.walkableClimb, *hf, *chf)) return false;
    // The compact field holds all that the later steps need, so the larger grid's memory is given
    // back early.
    hf.reset();
    // Pulls the walkable area back from walls and drops by the agent's radius, so that a path can
    // treat the agent as a point.
    if (!rcErodeWalkableArea(&ctx, g.walkableRadius, *chf)) return false;

    std::unique_ptr<rcHeightfieldLayerSet, LayerSetFree> lset(rcAllocHeightfieldLayerSet());
    // Floors lying above each other come out as separate layers, and the margin is cut off again:
    // each layer is tileSize cells wide, not side.
    if (!lset || !rcBuildHeightfieldLayers(&ctx, *chf, g.border, g.walkableHeight, *lset)) return false;

    for (int i = 0; i < lset->nlayers; ++i) {
        const rcHeightfieldLayer& layer = lset->layers[i];
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        // Detour's tile y is the grid's z. Together with tx and the layer number it tells the
        // stacked layers of one place apart.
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
        // The list now holds the buffer, which must end either in the tile cache or in dtFree.
        out.emplace_back(data, size);
    }
    return true;
}

}  // namespace

// Starts from nothing each time: the old navmesh is given up before the geometry is known, so a
// false return leaves none to fall back on. Crowd indices and obstacle references mean something
// only in the crowd and cache that issued them, so they are cleared first; a stale index would
// make frame steer another agent's slot.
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
    // The lower bounds keep the divisions below away from zero and negative cell sizes.
    g.cs = std::max(s.cellSize, 0.01f);
    g.ch = std::max(s.cellHeight, 0.01f);
    // Each rounding errs against the agent: height and radius go up, climb goes down. With cells
    // of 0.3 by 0.2, a height of 1.7 gives 9, a climb of 0.5 gives 2 and a radius of 0.5 gives 2.
    g.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / g.ch)));
    g.walkableClimb = std::max(0, static_cast<int>(std::floor(s.agentMaxClimb / g.ch)));
    g.walkableRadius = std::max(0, static_cast<int>(std::ceil(s.agentRadius / g.cs)));
    g.border = g.walkableRadius + 3;
    // The margin counts towards the byte as well: a border of 5 allows at most 245 cells, for a
    // side of 255.
    g.tileSize = std::clamp(s.tileSize, 8, 255 - 2 * g.border);   // layer sides are stored in a byte
    g.slope = std::clamp(s.agentMaxSlope, 0.0f, 89.9f);
    g.reach = static_cast<float>(g.walkableRadius + 1) * g.cs;
    // A flat floor has bounds without any height; the extra cells below and above give its box
    // some.
    g.bmin = geo.boundsMin - glm::vec3(0.0f, g.ch, 0.0f);
    g.bmax = geo.boundsMax + glm::vec3(0.0f, 2.0f * g.ch, 0.0f);
    const float tileWorld = static_cast<float>(g.tileSize) * g.cs;
    // Counted in doubles before anything is built: far-flung geometry would otherwise mean a loop over
    // billions of tiles (or a count past int), when a navmesh addresses at most kMaxNavTiles anyway.
    const double spanX = std::ceil((static_cast<double>(g.bmax.x) - g.bmin.x) / tileWorld);
    const double spanZ = std::ceil((static_cast<double>(g.bmax.z) - g.bmin.z) / tileWorld);
    // The negated comparison also catches NaN, which would pass a plain greater-than test and
    // reach the casts to int below.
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
            // A failed tile costs only its own ground; the loop goes on with the others.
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
    // 600 layers round up to 1024 tiles, or 10 bits, which leaves 12 bits, or 4096 polygons a
    // tile. At the limit of 14 tile bits only 256 remain.
    const unsigned int polyBits = std::min(16u, 22u - tileBits);

    dtTileCacheParams tcp{};
    // The cache and the navmesh below must share origin and tile size, or their tile coordinates
    // would name different places. Agent sizes are in world units here, unlike the cell counts
    // used for rasterising.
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
    // The cache keeps these pointers, so the three objects must outlive it.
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
    // Only empties the list: each buffer has been handed over or freed by now.
    blobs.clear();
    // Adding a layer only stores it; the polygons are made here.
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
    // Filter 0 is the one that paramsOf assigns to agents.
    crowdFilter->setIncludeFlags(kWalkable);
    crowdFilter->setExcludeFlags(0);

    // The navmesh answers with every obstacle cut in from the start. The tile cache takes a limited
    // number of requests at a time; a full queue is worked off before the next obstacle.
    auto workOff = [&] {
        // One update does a limited amount of work, hence the loop. It is capped, and whatever is
        // left is noted in requestsPending.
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
    reserveTileBlocks();

    // Comes last because joining looks for ground on the finished mesh, obstacles included. Agents
    // with a destination ask for their path again as they join.
    for (AgentRecord& r : agents) joinCrowd(r);
    return true;
}

// Three tiles of 3000 bytes fall in the 4096 class and one of 5000 in the 8192 class. Counting
// each in the class above too gives 3, 4 and 1, so 4, 5 and 2 blocks are reserved for 4096, 8192
// and 16384.
void NavWorld::Impl::reserveTileBlocks() const {
    // A rebuilt tile's data is made before the old data goes, and a tile that an obstacle cuts can grow
    // past its size class: for each class the tiles use, blocks for all of them and one in transit, in it
    // and in the class above. Sizes are counted by their power of two, as the allocator hook rounds them.
    constexpr int kBits = 64;
    std::size_t perClass[kBits] = {};
    const dtNavMesh* m = mesh;
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* t = m->getTile(i);
        // Unused slots have no header and need no block.
        if (!t || !t->header || t->dataSize <= 0) continue;
        int bit = 0;
        while ((std::size_t(1) << bit) < static_cast<std::size_t>(t->dataSize) && bit < kBits - 2) ++bit;
        ++perClass[bit];
        // The search above stops at kBits - 2, which keeps this index inside the array.
        ++perClass[bit + 1];
    }
    for (int bit = 0; bit < kBits; ++bit) {
        if (perClass[bit] != 0) reserveLibraryBlocks(std::size_t(1) << bit, perClass[bit] + 1);
    }
}

}  // namespace engine
