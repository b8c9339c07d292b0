#pragma once
#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace engine {

// A light that shines from the object's position in every direction and fades to nothing at `range`
// (a muzzle flash, a blast, a glowing pickup). It lights lit surfaces only, casts no shadow, and is
// drawn while the component is active and enabled with an intensity above 0. The GL backend takes at
// most `kMaxDrawn` a frame, the strongest within the camera's view first.
class PointLight : public Component {
    HORDE_TYPE(PointLight)
public:
    static constexpr int kMaxDrawn = 8;   ///< Lights one frame draws at most.

    glm::vec3 color{1.0f, 0.85f, 0.6f};   ///< [linear RGB, >= 0]. Level data.
    float intensity = 1.0f;               ///< Multiplies the colour [>= 0; 0 = dark]. Level data.
    float range = 4.0f;                   ///< Distance at which the light has faded out [world units, > 0]. Level data.

    static void describe(Schema<PointLight>& s);

protected:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine
