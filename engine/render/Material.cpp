/*
 * Registers the material's shader name, tint and texture with its schema.
 */
#include "engine/render/Material.h"

namespace engine {

void Material::describe(Schema<Material>& s) {
    s.inherit<Asset>();
    s.field("shader", &Material::shader).field("color", &Material::color).field("mainTexture", &Material::mainTexture);
}

}  // namespace engine
