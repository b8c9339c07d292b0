/*
 * Turns a camera's transform and lens fields into view and projection matrices, and keeps the
 * render system's camera list in step with the cameras that are enabled. Enabling appends to that
 * list and disabling erases from it, so the search for the main camera runs in activation order
 * and falls back to the front entry.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"

namespace engine {

glm::mat4 Camera::viewMatrix() const {
    // Local space has forward on +z, while glm::perspective looks down -z. Negating z after the
    // world-to-local step puts a point 5 units ahead at z = -5.
    const glm::mat4 flipZ = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));
    return flipZ * transform().worldToLocal();
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
    const float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
    const float nearPlane = std::max(nearClipPlane, 1e-4f);
    // Far must stay beyond near, or the projection's depth terms divide by zero: near 0.3 with far
    // 0.1 gives far 0.3003.
    const float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
    return glm::perspective(glm::radians(fov), aspect > 0.0f ? aspect : 1.0f, nearPlane, farPlane);
}

Camera* Camera::main() {
    RenderSystem* rs = RenderSystem::find();
    if (rs == nullptr || rs->cameras().empty()) return nullptr;
    for (Camera* c : rs->cameras()) {
        if (c->gameObject().compareTag("MainCamera")) return c;
    }
    return rs->cameras().front();
}

void Camera::onEnable() { RenderSystem::get().cameras_.push_back(this); }

void Camera::onDisable() {
    if (RenderSystem* rs = RenderSystem::find()) std::erase(rs->cameras_, this);
}

void Camera::describe(Schema<Camera>& s) {
    s.inherit<Component>();
    s.field("fieldOfView", &Camera::fieldOfView).field("nearClipPlane", &Camera::nearClipPlane)
     .field("farClipPlane", &Camera::farClipPlane).field("clearColor", &Camera::clearColor)
     .field("depth", &Camera::depth);
}

}  // namespace engine
