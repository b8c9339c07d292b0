#pragma once
// How the references written in JSON become objects, prefab templates, assets and types. The field codec
// (FieldJson) is one piece of code for level files and the console; only this lookup differs: the scene
// loader resolves object paths among the roots of the file being loaded, the console over the loaded
// scenes. Paths are slash-separated steps; a step is a name (the first object of that name, active or
// not) or "#i" (the object at index i, from 0).
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AssetRegistry;
class Asset;
class GameObject;
class TypeRegistry;
struct TypeInfo;

class RefResolver {
public:
    /// Borrows both registries; `assets` may be null (no prefabs, no assets can be named).
    RefResolver(AssetRegistry* assets, const TypeRegistry& types) : assets_(assets), types_(types) {}
    virtual ~RefResolver() = default;

    /// The object a {"ref": path} names; null with a message in `error` when nothing matches.
    virtual GameObject* object(std::string_view path, std::string& error) = 0;
    /// The prefab template a {"prefab": "Name"} names, or one of its descendants ("Name/Child/#0").
    virtual GameObject* prefab(std::string_view path, std::string& error);
    /// The asset of `type` (or a type derived from it) named `name`.
    virtual Asset* asset(const TypeInfo& type, std::string_view name, std::string& error);
    /// A reflected type by name, for the components that bindings name.
    const TypeInfo* type(std::string_view name) const;
    /// Whether a bare string stands for {"ref": string} (the console's shorthand; files spell it out).
    virtual bool bareStringPaths() const { return false; }

    /// True and the index when `step` is "#i".
    static bool indexStep(std::string_view step, std::size_t& index);
    /// The first of `candidates` that `step` names; null when none.
    static GameObject* pick(const std::vector<GameObject*>& candidates, std::string_view step);
    /// Follows `path` (may be empty: `from` itself) down from `from`; null with the failing step named.
    static GameObject* descend(GameObject& from, std::string_view path, std::string& error);
    /// Follows `path` whose first step picks one of `roots`.
    static GameObject* follow(const std::vector<GameObject*>& roots, std::string_view path, std::string& error);

protected:
    AssetRegistry* assets_;
    const TypeRegistry& types_;
};

}  // namespace engine
