#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
    HORDE_TYPE(SphereCollider)
public:
    float radius = 0.5f;       ///< [world units, > 0]
    static void describe(Schema<SphereCollider>& s);
};

}  // namespace engine
