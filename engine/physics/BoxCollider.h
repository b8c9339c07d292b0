#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
    HORDE_TYPE(BoxCollider)
public:
    glm::vec3 size{1.0f};      ///< Full edge lengths in local space [world units, > 0].
    static void describe(Schema<BoxCollider>& s);
};

}  // namespace engine
