#pragma once
#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

// Which mesh an object shows; its MeshRenderer draws it. Pointing `mesh` at another asset (a hair
// style) swaps the shape at once.
class MeshFilter : public Component {
    HORDE_TYPE(MeshFilter)
public:
    Mesh* mesh = nullptr;   ///< Borrowed from the asset registry. Level data.

    static void describe(Schema<MeshFilter>& s);
};

}  // namespace engine
