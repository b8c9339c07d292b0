/*
 * Registers the mesh pointer with the schema, after the inherited component fields.
 */
#include "engine/render/MeshFilter.h"

namespace engine {

void MeshFilter::describe(Schema<MeshFilter>& s) {
    s.inherit<Component>();
    s.field("mesh", &MeshFilter::mesh);
}

}  // namespace engine
