#pragma once
// A character's capsule, moved only by `move`: each call sweeps the capsule along the displacement and
// slides it along the solid colliders it meets, keeping `skinWidth` away from them. It has no gravity of
// its own and nothing pushes it; triggers do not block it (they report their entries in the physics
// step). It is a collider too: rays, overlaps and other movers meet it like any solid.
#include <cstdint>

#include "engine/physics/Collider.h"

namespace engine {

/// Where the last `move` touched something; values combine as bits.
enum class CollisionFlags : std::uint8_t {
    None = 0,
    Sides = 1,   ///< Something blocked it sideways.
    Above = 2,   ///< Something blocked it from above.
    Below = 4,   ///< Something blocked it from below (it stands on it).
};
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool any(CollisionFlags f) { return f != CollisionFlags::None; }
constexpr bool has(CollisionFlags f, CollisionFlags bit) {
    return (static_cast<std::uint8_t>(f) & static_cast<std::uint8_t>(bit)) != 0;
}

class CharacterMover : public Collider {
    HORDE_TYPE(CharacterMover)
public:
    float radius = 0.5f;       ///< [world units, > 0]
    float height = 2.0f;       ///< Total height, caps included [world units, >= 2 x radius].
    float skinWidth = 0.02f;   ///< Gap kept to what it slides along [world units, > 0, << radius].

    /// Moves by `displacement` [world units], sliding along solids. Returns where it was blocked; also
    /// kept in `collisionFlags`. Does nothing (and returns None) while the mover is off.
    CollisionFlags move(glm::vec3 displacement);
    CollisionFlags collisionFlags() const { return flags_; }
    /// The last move was blocked from below.
    bool isGrounded() const { return has(flags_, CollisionFlags::Below); }

    static void describe(Schema<CharacterMover>& s);

protected:
    Shape localShape() const override;

private:
    friend class PhysicsWorld;
    CollisionFlags flags_ = CollisionFlags::None;
};

}  // namespace engine
