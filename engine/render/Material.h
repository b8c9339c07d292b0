#pragma once
#include <string>

#include <glm/vec4.hpp>

#include "engine/data/Asset.h"
#include "engine/render/Texture.h"

namespace engine {

// How a surface looks: a shader by name, a colour and a main texture. Renderers refer to a material and
// never copy it, so setting `mainTexture` at run time (a zombie skin, a costume) changes every renderer
// that uses this material at once.
class Material : public Asset {
    HORDE_TYPE(Material)
public:
    std::string shader = "standard";     ///< Shader program by name ("standard", "unlit", "particle"). Level data.
    glm::vec4 color{1.0f};               ///< Tint multiplied with the texture, RGBA [0..1]. Level data.
    Texture* mainTexture = nullptr;      ///< Borrowed from the asset registry; null draws the colour alone.

    static void describe(Schema<Material>& s);
};

}  // namespace engine
