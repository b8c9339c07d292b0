/*
 * Copies reflected fields and whole object trees while redirecting references from the originals
 * to their copies. copyTree works in two passes: cloneTree builds the objects and components and
 * records the pairs in a CopyMap, then copyFields fills in the values by looking references up
 * there. The second pass depends on the map being complete. A reference with no entry keeps its
 * target.
 */
#include "engine/core/FieldCopy.h"

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Event.h"

namespace engine {

// Null has no entry, so it comes back as null. In a copied turret, a reference to its own barrel
// becomes the new barrel, while one to a player outside the tree stays on that player.
GameObject* CopyMap::map(GameObject* o) const {
    auto it = objects.find(o);
    return it == objects.end() ? o : it->second;
}

// Anything that is not a component, such as an asset, passes through unchanged and is shared by
// both objects.
Reflected* CopyMap::map(Reflected* r) const {
    auto* c = dynamic_cast<Component*>(r);
    if (!c) return r;
    auto it = components.find(c);
    return it == components.end() ? r : it->second;
}

namespace {

// The kind comes separately from the field because list elements pass elemKind while f still
// describes the list.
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
            *static_cast<Ref<GameObject>*>(to) = map.map(static_cast<const Ref<GameObject>*>(from)->get());
            break;
        case FieldKind::Component:
        case FieldKind::Asset:
            // The concrete pointer type is unknown here, so the field's own accessors read and
            // write it.
            f.setRef(to, map.map(f.getRef(from)));
            break;
        case FieldKind::Event: {
            Event& e = *static_cast<Event*>(to);
            // The bindings are copied whole first, and then their targets and arguments are
            // redirected in the copy; the source event stays untouched.
            e = *static_cast<const Event*>(from);
            for (Binding& b : e.bindings) {
                b.target = map.map(b.target);
                // An argument naming an object or component of the copied set follows it like the target.
                if (b.arg.kind() == ValueKind::Object) b.arg = Value(map.map(b.arg.toObject()));
                else if (b.arg.kind() == ValueKind::Ref) b.arg = Value(map.map(b.arg.toRef()));
            }
            break;
        }
        // Lists are taken apart by copyField before they get here.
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
    // The target takes the source's length: copying 3 elements over 5 leaves 3, and an empty list
    // empties it.
    f.listResize(to, n);
    for (std::size_t i = 0; i < n; ++i) {
        // The cast serves listElem, which takes a mutable pointer; the source is just read.
        copyScalar(f.elemKind, f, f.listElem(const_cast<void*>(from), i), f.listElem(to, i), map);
    }
}

void copyFields(const Reflected& from, Reflected& to, const CopyMap& map) {
    // The offsets come from the source's type and are applied to both objects, so both must be of
    // the same type.
    for (const FieldInfo& f : from.typeInfo().fields) copyField(f, f.in(from), f.in(to), map);
}

namespace {

std::unique_ptr<GameObject> cloneTree(const GameObject& src, CopyMap& map) {
    auto copy = std::make_unique<GameObject>(src.name());
    copy->setTag(src.tag());
    // The copy has no scene, so it cannot be active in the hierarchy: neither this nor
    // addComponent below runs a lifecycle callback.
    copy->setActive(src.activeSelf());
    const Transform& st = src.transform();
    copy->transform().setLocalPosition(st.localPosition());
    copy->transform().setLocalRotation(st.localRotation());
    copy->transform().setLocalScale(st.localScale());
    map.objects[&src] = copy.get();
    for (const auto& c : src.components()) {
        // Components are created in the original's order with their initial field values; copyTree
        // overwrites the reflected ones later.
        Component& made = copy->addComponent(c->typeInfo());
        map.components[c.get()] = &made;
    }
    for (std::size_t i = 0; i < st.childCount(); ++i) {
        copy->transform().appendChild(cloneTree(st.child(i)->gameObject(), map));
    }
    return copy;
}

}  // namespace

std::unique_ptr<GameObject> copyTree(const GameObject& original, CopyMap& map) {
    std::unique_ptr<GameObject> copy = cloneTree(original, map);
    // Fields go once the whole tree exists, so a reference to a later sibling finds its copy.
    for (const auto& [from, to] : map.components) copyFields(*from, *to, map);
    return copy;
}

}  // namespace engine
