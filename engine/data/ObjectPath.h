#pragma once
// Paths to the objects of the loaded scenes, as the console names them and as the field codec writes
// references: slash-separated steps from a root object; each step is a name (the first child of that
// name, active or not) or #i (child index; as the first step, the index among the roots of every loaded
// scene in search order). A path names an object for as long as the objects before it keep their order.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

/// The root objects of every loaded scene of the current engine, in search order; empty without one.
std::vector<GameObject*> loadedRoots();
/// The object `path` names in the loaded scenes; null when nothing matches.
GameObject* resolvePath(std::string_view path);
/// The path that resolvePath turns back into `object`; empty when it is in no loaded scene.
std::string pathOf(const GameObject& object);
/// The steps from `top` (exclusive) down to `object`, one of its descendants; empty when they are the
/// same object. Prefab references name objects inside a template this way.
std::string pathBelow(const GameObject& top, const GameObject& object);

}  // namespace engine
