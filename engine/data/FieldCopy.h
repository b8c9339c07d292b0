#pragma once
// Copying reflected field values from one object to another of the same type, redirecting references
// that point into the copied set (used by instantiate and by prefab instances in level data).
#include <unordered_map>

#include "engine/data/TypeInfo.h"

namespace engine {

class GameObject;
class Component;

struct CopyMap {
    std::unordered_map<const GameObject*, GameObject*> objects;
    std::unordered_map<const Component*, Component*> components;

    GameObject* map(GameObject* o) const;
    Reflected* map(Reflected* r) const;
};

/// Copies one field's value; `map` redirects object and component references.
void copyField(const FieldInfo& f, const void* from, void* to, const CopyMap& map);
/// Copies every reflected field of `from` into `to` (both of the same type).
void copyFields(const Reflected& from, Reflected& to, const CopyMap& map);

}  // namespace engine
