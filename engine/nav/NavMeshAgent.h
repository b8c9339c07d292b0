#pragma once
// A character moved over the navmesh by the crowd of `NavWorld`. While it is active and enabled it is a
// member of the crowd: each frame the world steers it toward its destination and writes the result into
// its transform (height from the navmesh), turned to face where it walks. Disabled, it leaves the crowd
// and forgets its path; enabled again, it rejoins where its transform stands. An agent enabled before the
// navmesh exists joins when it is built. Moving the transform from outside puts the agent there (as warp).
//
// The fields may be changed at any time; the world applies them before its next step.
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/nav/NavMeshPath.h"

namespace engine {

class NavWorld;

class NavMeshAgent : public Component {
    HORDE_TYPE(NavMeshAgent)
public:
    float speed = 3.5f;              ///< Top walking speed [world units per second, >= 0].
    float acceleration = 8.0f;       ///< Largest change of velocity [world units per second squared, > 0].
    float angularSpeed = 120.0f;     ///< Fastest turn toward the walking direction [degrees per second, >= 0].
    float stoppingDistance = 0.0f;   ///< Stops this far from the destination, along the path [world units, >= 0].
    /// Keeps other agents this far away [world units, > 0]; walls and obstacles keep the radius the
    /// navmesh was built for (NavWorld settings).
    float radius = 0.5f;
    float height = 2.0f;             ///< [world units, > 0]
    float baseOffset = 0.0f;         ///< Height of the transform above the navmesh [world units].
    bool isStopped = false;          ///< Holds the agent in place while keeping its path.
    bool updateRotation = true;      ///< Turns the transform to face the velocity.

    /// Asks for a path to `target`; the answer may take a few frames (`pathPending`). False when the
    /// agent is disabled or inactive, when it stands off the navmesh (the destination is kept for when it
    /// joins), or when the target is off the navmesh (the agent then stops).
    bool setDestination(glm::vec3 target);
    /// The last destination asked for [world position].
    glm::vec3 destination() const { return destination_; }
    /// Forgets the destination; the agent slows to a stop.
    void resetPath();

    /// Distance left along the path to the destination (or to the end of a partial path) [world units];
    /// 0 without a destination, infinity while the path is pending or when there is none.
    float remainingDistance() const;
    /// A path has been asked for and is not answered yet (also while waiting for the navmesh).
    bool pathPending() const;
    /// A path has been answered (complete or partial) and is being followed.
    bool hasPath() const;
    /// Complete, partial (stops short of the destination) or invalid (no destination, no path, or the
    /// path not answered yet).
    NavMeshPathStatus pathStatus() const;
    /// Current velocity [world units per second]; zero outside the crowd.
    glm::vec3 velocity() const;
    /// The agent stands on the navmesh as a member of the crowd.
    bool isOnNavMesh() const;

    /// Moves the agent to the navmesh point nearest to `position` at once, keeping its destination.
    /// False when that point is off the navmesh (the agent stays where it was).
    bool warp(glm::vec3 position);

    static void describe(Schema<NavMeshAgent>& s);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class NavWorld;

    // The world keeps the rest of the agent's navigation state; the agent owns nothing of the library's.
    int slot_ = -1;                  ///< Index of the agent's record in the world, or -1 while not live.
    bool hasDestination_ = false;    ///< Kept here: it may be set just before the agent goes live.
    glm::vec3 destination_{0.0f};
};

}  // namespace engine
