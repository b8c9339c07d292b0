#pragma once
// What the autopilot sees of the arena, in the ground plane (world x and z; y is 0 throughout): the
// walls, fixed once the level is bound, and what moves, seen afresh every frame. Steering and tactics
// decide from this view alone, so a test can hand them a situation made up on the spot. Borrows the
// scene objects it names; they are valid for the frame it was seen in.
#include <vector>

#include <glm/vec3.hpp>

#include "autopilot/EnumArray.h"

namespace engine { class GameObject; }
class enemyAi;

namespace autopilot {

/// The character's capsule seen from above, with a little room [world units].
inline constexpr float kBodyRadius = 0.55f;

/// A living zombie.
struct Threat {
    glm::vec3 at{0.0f};                       ///< [world, y = 0]
    engine::GameObject* object = nullptr;     ///< Null in a made-up situation.
    const enemyAi* ai = nullptr;              ///< Null in a made-up situation.
};

/// A spot to keep away from: where a blast will go off and how far it reaches.
struct Danger {
    glm::vec3 at{0.0f};    ///< [world, y = 0]
    float radius = 0.0f;   ///< With a margin [world units, > 0].
};

/// A pickup on the ground and what it is worth going for [> 0; a credit is worth 1.5].
struct Lure {
    glm::vec3 at{0.0f};    ///< [world, y = 0]
    float value = 0.0f;
};

/// A static solid seen from above [world x, z], widened by `kBodyRadius`.
struct Box {
    float minX, minZ, maxX, maxZ;
};

/// A placed barrel, a target for a shot from afar.
struct BarrelSeen {
    engine::GameObject* object = nullptr;
    glm::vec3 at{0.0f};        ///< [world, y = 0]
    glm::vec3 forward{0.0f};   ///< Its facing [world, y = 0]; its blast is centred two units ahead.
    float range = 0.0f;        ///< Its blast radius [world units].
    bool solid = false;        ///< Its collider is on: a shot hits it rather than passing it by.
};

/// The pools of things the autopilot places or throws, and of the pickups.
enum class Pool { Grenades, Barrels, Mines, Barriers, Pickups, Count };

struct ArenaView {
    // Fixed while a level is bound.
    std::vector<Box> walls;

    // Seen every frame.
    glm::vec3 position{0.0f};   ///< The character [world, y = 0].
    std::vector<Threat> threats;
    std::vector<Danger> dangers;
    std::vector<Lure> lures;
    std::vector<glm::vec3> obstacles;   ///< Placed barriers and barrels: solid discs [world, y = 0].
    std::vector<BarrelSeen> barrels;
    /// Every active object of each pool but the pickups' [world, y = 0].
    EnumArray<Pool, std::vector<glm::vec3>> placed;

    /// Distance from the character to the nearest threat [world units]; the largest float when none.
    float nearestThreat() const;
};

}  // namespace autopilot
