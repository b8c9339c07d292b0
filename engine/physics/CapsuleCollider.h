#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A capsule standing along the object's local y axis. The radius scales with the larger of the x and
// z scales, the height with the y scale.
class CapsuleCollider : public Collider {
    HORDE_TYPE(CapsuleCollider)
public:
    float radius = 0.5f;       ///< [world units, > 0]
    float height = 2.0f;       ///< Total height, caps included [world units, >= 2 x radius].
    static void describe(Schema<CapsuleCollider>& s);

protected:
    Shape localShape() const override;
};

}  // namespace engine
