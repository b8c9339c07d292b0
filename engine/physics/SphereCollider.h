#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A sphere; a non-uniform scale takes its largest axis (a sphere stays a sphere).
class SphereCollider : public Collider {
    HORDE_TYPE(SphereCollider)
public:
    float radius = 0.5f;       ///< [world units, > 0]
    static void describe(Schema<SphereCollider>& s);

protected:
    Shape localShape() const override;
};

}  // namespace engine
