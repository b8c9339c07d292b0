/*
 * Copies field values between two reflected objects through untyped slots, using the field's kind
 * to choose the C++ type. copyFields walks the type's fields, copyField splits lists into
 * elements, and copyScalar writes one value, sending references through the CopyMap so that a copy
 * refers to its own siblings and not to the originals.
 */
#include "engine/data/FieldCopy.h"

#include <string>

#include "engine/core/Component.h"
#include "engine/data/Event.h"

namespace engine {

// An object outside the copied set, or null, is not in the table and comes back unchanged.
GameObject* CopyMap::map(GameObject* o) const {
    auto it = objects.find(o);
    return it == objects.end() ? o : it->second;
}

Reflected* CopyMap::map(Reflected* r) const {
    auto* c = dynamic_cast<Component*>(r);
    // Assets and null stop here: an asset is shared by the original and the copy.
    if (!c) return r;
    auto it = components.find(c);
    return it == components.end() ? r : it->second;
}

namespace {

void copyScalar(FieldKind kind, const FieldInfo& f, const void* from, void* to, const CopyMap& map) {
    switch (kind) {
        case FieldKind::Bool: *static_cast<bool*>(to) = *static_cast<const bool*>(from); break;
        case FieldKind::Int: *static_cast<int*>(to) = *static_cast<const int*>(from); break;
        case FieldKind::Int64: *static_cast<std::int64_t*>(to) = *static_cast<const std::int64_t*>(from); break;
        case FieldKind::Float: *static_cast<float*>(to) = *static_cast<const float*>(from); break;
        case FieldKind::Double: *static_cast<double*>(to) = *static_cast<const double*>(from); break;
        case FieldKind::String: *static_cast<std::string*>(to) = *static_cast<const std::string*>(from); break;
        case FieldKind::Vec2: *static_cast<glm::vec2*>(to) = *static_cast<const glm::vec2*>(from); break;
        case FieldKind::Vec3: *static_cast<glm::vec3*>(to) = *static_cast<const glm::vec3*>(from); break;
        case FieldKind::Vec4: *static_cast<glm::vec4*>(to) = *static_cast<const glm::vec4*>(from); break;
        case FieldKind::Quat: *static_cast<glm::quat*>(to) = *static_cast<const glm::quat*>(from); break;
        case FieldKind::Object:
            *static_cast<GameObject**>(to) = map.map(*static_cast<GameObject* const*>(from));
            break;
        case FieldKind::Component:
        case FieldKind::Asset:
            // The slot's pointer type depends on the field, so the field itself reads and writes
            // it.
            f.setRef(to, map.map(f.getRef(from)));
            break;
        case FieldKind::Event: {
            Event& e = *static_cast<Event*>(to);
            e = *static_cast<const Event*>(from);
            // The assignment above brought the original targets along; they are redirected in
            // place.
            for (Binding& b : e.bindings) b.target = map.map(b.target);
            break;
        }
        case FieldKind::List: break;
    }
}

}  // namespace

void copyField(const FieldInfo& f, const void* from, void* to, const CopyMap& map) {
    if (f.kind != FieldKind::List) {
        copyScalar(f.kind, f, from, to, map);
        return;
    }
    const std::size_t n = f.listSize(from);
    // Sized before any element of the target is fetched, since resizing may move the storage.
    f.listResize(to, n);
    for (std::size_t i = 0; i < n; ++i) {
        copyScalar(f.elemKind, f, f.listElem(const_cast<void*>(from), i), f.listElem(to, i), map);
    }
}

void copyFields(const Reflected& from, Reflected& to, const CopyMap& map) {
    for (const FieldInfo& f : from.typeInfo().fields) copyField(f, f.in(from), f.in(to), map);
}

}  // namespace engine
