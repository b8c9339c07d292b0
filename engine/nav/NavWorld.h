#pragma once
// The navigation system of an engine (`Engine::current().system<NavWorld>()`). It owns the navmesh, the
// tile cache that lets obstacles carve it, the path query and the crowd that moves the agents. Agents and
// obstacles are borrowed: they register with it while they are active and enabled.
//
// The navmesh is built from the static solids of the loaded scenes (see NavGeometry) when a scene that has
// any is loaded, again after such a scene unloads, at the first query or frame of a world made after its
// scene loaded, and on `build()` (objects added in code). It is tiled: an
// obstacle change rebuilds only the tiles it touches. Each frame (`frameUpdate`, after every behaviour's
// update) the world applies obstacle changes to the tile cache, rebuilds touched tiles until up to date
// (at most `tileRebuildsPerFrame` a frame), steps the crowd by the frame's game time, then writes each
// agent's position (height from the navmesh) and heading into its transform. At time scale 0 agents stand.
//
// Steady-state frames make no heap allocation: every buffer is sized at build time and the tile cache
// rebuilds tiles in an arena of its own.
#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/Engine.h"
#include "engine/nav/NavMeshPath.h"

namespace engine {

class NavMeshAgent;
class NavMeshObstacle;
class Scene;

class NavWorld : public EngineSystem {
public:
    /// Build settings; a change takes effect at the next build.
    struct Settings {
        float cellSize = 0.3f;            ///< Horizontal grid step of the build [world units, > 0].
        float cellHeight = 0.2f;          ///< Vertical grid step [world units, > 0].
        float agentRadius = 0.5f;         ///< Walls and obstacles keep agents this far away [world units, > 0].
        float agentHeight = 2.0f;         ///< Lowest clearance an agent passes under [world units, > 0].
        float agentMaxClimb = 0.4f;       ///< Highest step an agent walks up [world units, >= 0].
        float agentMaxSlope = 45.0f;      ///< Steepest walkable surface [degrees, 0..90].
        int tileSize = 48;                ///< Cells along a tile's side [8..200].
        int maxAgents = 512;              ///< Crowd capacity [> 0].
        int maxObstacles = 256;           ///< Carving obstacles at once [> 0].
        int tileRebuildsPerFrame = 8;     ///< Tiles rebuilt a frame while obstacles change [>= 1].
        /// How far from a point the navmesh is looked for (half box) [world units, > 0].
        glm::vec3 queryExtents{2.0f, 2.0f, 2.0f};
    };

    NavWorld();
    ~NavWorld() override;
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    /// The world of the current engine, made on first use.
    static NavWorld& get();

    const Settings& settings() const { return settings_; }
    void setSettings(const Settings& s) { settings_ = s; }

    /// Rebuilds the navmesh from the static solids of the loaded scenes now, with the obstacles carved
    /// in and every live agent placed again. False when there is nothing to walk on (no navmesh then).
    bool build();
    /// A navmesh exists (built first when the loaded scenes changed).
    bool hasNavMesh();
    /// Number of navmesh tiles, one per tile and height layer.
    int tileCount();
    /// Every obstacle change has reached the navmesh.
    bool obstaclesUpToDate() const;
    /// Agents currently in the crowd.
    int crowdSize() const;

    /// Blocks the navigation library has asked for since the process started (recycled ones or new ones
    /// from the program's operator new); tests read it to check that steady-state frames ask for none.
    static std::uint64_t libraryAllocations();

    // EngineSystem
    void frameUpdate(float dt) override;
    void sceneLoaded(Scene& scene) override;
    void sceneUnloading(Scene& scene) override;
    /// A scene starts with no agent or obstacle left from the scenes before it: the navigation is made
    /// afresh (mesh, crowd, slots), so the level plays as in a new engine. The settings stay.
    void sceneStarting(Scene& scene) override;

private:
    friend class NavMeshAgent;
    friend class NavMeshObstacle;
    friend class NavMesh;
    struct Impl;

    // Entry points of the components; each finds the component's record by its slot.
    void addAgent(NavMeshAgent& a);
    void removeAgent(NavMeshAgent& a);
    bool requestDestination(NavMeshAgent& a);
    void resetPath(NavMeshAgent& a);
    bool warp(NavMeshAgent& a, glm::vec3 position);
    float remainingDistance(const NavMeshAgent& a) const;
    bool pathPending(const NavMeshAgent& a) const;
    bool hasPath(const NavMeshAgent& a) const;
    NavMeshPathStatus pathStatus(const NavMeshAgent& a) const;
    glm::vec3 velocity(const NavMeshAgent& a) const;
    bool isOnNavMesh(const NavMeshAgent& a) const;

    void addObstacle(NavMeshObstacle& o);
    void removeObstacle(NavMeshObstacle& o);
    bool carved(const NavMeshObstacle& o) const;

    bool calculatePath(glm::vec3 from, glm::vec3 to, NavMeshPath& out);
    bool samplePosition(glm::vec3 position, glm::vec3& hit, float maxDistance);

    /// Builds when the navmesh is out of date with the loaded scenes (never while a scene unloads).
    void ensureBuilt();

    Settings settings_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
