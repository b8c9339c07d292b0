#pragma once
// A box that cuts its place out of the navmesh while it is active and enabled, so that agents walk around
// it and paths that must cross it become partial. The cut is widened by the agents' radius and takes
// effect within a few frames (the tiles it touches are rebuilt one after another). Moving, turning or
// resizing the box cuts it again at its new place. An obstacle and the colliders on its object are never
// part of the static navmesh, so switching the obstacle off opens the way even where its collider stays.
#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace engine {

class NavWorld;

class NavMeshObstacle : public Component {
    HORDE_TYPE(NavMeshObstacle)
public:
    glm::vec3 center{0.0f};    ///< Box centre in the object's local space [world units].
    glm::vec3 size{1.0f};      ///< Full edge lengths in the object's local space [world units, > 0].
    /// Cuts the navmesh. Without it the obstacle changes nothing: the crowd has no local avoidance of
    /// boxes, only of other agents.
    bool carve = true;

    /// The cut is part of the navmesh now (its tiles are rebuilt).
    bool carved() const;

    static void describe(Schema<NavMeshObstacle>& s);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class NavWorld;

    int slot_ = -1;   ///< Index of the obstacle's record in the world (which keeps its cut), or -1.
};

}  // namespace engine
