#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A box aligned with the object's local axes.
class BoxCollider : public Collider {
    HORDE_TYPE(BoxCollider)
public:
    glm::vec3 size{1.0f};      ///< Full edge lengths in local space [world units, > 0].
    static void describe(Schema<BoxCollider>& s);

protected:
    Shape localShape() const override;
};

}  // namespace engine
