/*
 * Lists a renderer with the render system from onEnable to onDisable and edits its first material
 * slot.
 */
#include "engine/render/Renderer.h"

#include "engine/render/RenderSystem.h"

namespace engine {

void Renderer::setMaterial(Material* m) {
    if (materials.empty()) materials.push_back(m);
    else materials.front() = m;
}

void Renderer::onEnable() { RenderSystem::get().renderers_.push_back(this); }

void Renderer::onDisable() {
    // find, unlike get, does not make a render system just to leave it.
    if (RenderSystem* rs = RenderSystem::find()) std::erase(rs->renderers_, this);
}

void Renderer::describe(Schema<Renderer>& s) {
    s.inherit<Component>();
    s.field("materials", &Renderer::materials).field("emission", &Renderer::emission);
}

}  // namespace engine
