#pragma once
// Copying reflected field values from one object to another of the same type, redirecting references
// that point into the copied set (used by instantiate and by prefab instances in level data).
#include <memory>
#include <unordered_map>

#include "engine/core/TypeInfo.h"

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

/// A deep copy of `original` (name, tag, active flag, local pose, components with their fields,
/// children) that belongs to no scene, so no lifecycle moment runs; references into the original point
/// into the copy, others keep their target. `map` receives every original-to-copy pair.
std::unique_ptr<GameObject> copyTree(const GameObject& original, CopyMap& map);

}  // namespace engine
