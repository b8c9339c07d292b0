/*
 * Keeps each enabled point light in the render system's list, which borrows the pointer.
 */
#include "engine/render/PointLight.h"

#include <algorithm>

#include "engine/render/RenderSystem.h"

namespace engine {

void PointLight::describe(Schema<PointLight>& s) {
    s.inherit<Component>();
    s.field("color", &PointLight::color).field("intensity", &PointLight::intensity).field("range", &PointLight::range);
}

void PointLight::onEnable() { RenderSystem::get().pointLights_.push_back(this); }

void PointLight::onDisable() {
    // With no current engine or render system there is no list to leave.
    if (RenderSystem* rs = RenderSystem::find()) std::erase(rs->pointLights_, this);
}

}  // namespace engine
