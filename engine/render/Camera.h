#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"

namespace engine {

// A view into the world from its object's transform, looking along the object's forward (+z) with its
// up (+y). `viewMatrix` maps that frame onto the backend's eye space (looking down -z), which mirrors
// it: with right = +x and forward = +z, a triangle wound counter-clockwise by the right-hand rule shows
// clockwise on screen, so backends take clockwise as the front face.
class Camera : public Component {
    HORDE_TYPE(Camera)
public:
    float fieldOfView = 60.0f;                        ///< Vertical [degrees, 1..179]. Level data.
    float nearClipPlane = 0.3f;                       ///< [world units, > 0]. Level data.
    float farClipPlane = 1000.0f;                     ///< [world units, > near]. Level data.
    glm::vec4 clearColor{0.10f, 0.11f, 0.13f, 1.0f};  ///< Background, RGBA [0..1]. Level data.
    float depth = 0.0f;                               ///< Drawing order: lower first, higher on top.

    /// World to eye space.
    glm::mat4 viewMatrix() const;
    /// Eye to clip space for a viewport of this width / height [> 0].
    glm::mat4 projectionMatrix(float aspect) const;

    /// The first active, enabled camera on an object tagged "MainCamera", else the first active, enabled
    /// camera; in the order they became active (scene order at a load). Null when there is none.
    static Camera* main();

    static void describe(Schema<Camera>& s);

protected:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine
