/*
 * Turns slash-separated paths into objects, and hands asset and type names to the registries. A
 * path is consumed one step at a time: firstStep splits it, pick chooses among candidates, and
 * descend repeats this down the children. The prefab and follow lookups differ in where the first
 * object comes from and then share descend. Failures return null with a message in `error`.
 */
#include "engine/data/RefResolver.h"

#include <charconv>

#include "engine/core/GameObject.h"
#include "engine/data/AssetRegistry.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/Text.h"

namespace engine {

namespace {

// "Tower/Gun/#0" gives {"Tower", "Gun/#0"}, and "Tower" gives {"Tower", ""}. Both parts are views
// into `path`, so its text must outlive them.
std::pair<std::string_view, std::string_view> firstStep(std::string_view path) {
    const std::size_t slash = path.find('/');
    if (slash == std::string_view::npos) return {path, {}};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

GameObject* RefResolver::prefab(std::string_view path, std::string& error) {
    if (!assets_) {
        error = "no prefabs can be named here";
        return nullptr;
    }
    auto [name, rest] = firstStep(path);
    std::string why;
    GameObject* root = assets_->prefab(name, &why);
    if (!root) {
        error = "unknown prefab " + inQuotes(name) + (why.empty() ? "" : " (" + why + ")");
        return nullptr;
    }
    GameObject* found = descend(*root, rest, why);
    if (!found) error = "prefab " + inQuotes(name) + ": " + why;
    return found;
}

Asset* RefResolver::asset(const TypeInfo& type, std::string_view name, std::string& error) {
    if (!assets_) {
        error = "no assets can be named here";
        return nullptr;
    }
    return assets_->find(type, name, &error);
}

const TypeInfo* RefResolver::type(std::string_view name) const { return types_.find(name); }

bool RefResolver::indexStep(std::string_view step, std::size_t& index) {
    return step.size() >= 2 && step[0] == '#' && parseNumber(step.substr(1), index);
}

GameObject* RefResolver::pick(const std::vector<GameObject*>& candidates, std::string_view step) {
    std::size_t i = 0;
    // A step shaped like an index is never tried as a name: with two candidates "#2" gives null,
    // even if one of them is called "#2".
    if (indexStep(step, i)) return i < candidates.size() ? candidates[i] : nullptr;
    for (GameObject* c : candidates) if (c->name() == step) return c;
    return nullptr;
}

GameObject* RefResolver::descend(GameObject& from, std::string_view path, std::string& error) {
    GameObject* at = &from;
    std::string walked = from.name();
    std::vector<GameObject*> children;
    while (!path.empty()) {
        auto [step, rest] = firstStep(path);
        children.clear();
        const Transform& t = at->transform();
        for (std::size_t i = 0; i < t.childCount(); ++i) children.push_back(&t.child(i)->gameObject());
        // An empty step, as in "Tower//Gun", fails here, while a trailing slash leaves an empty
        // rest and ends the loop.
        GameObject* next = step.empty() ? nullptr : pick(children, step);
        if (!next) {
            error = inQuotes(walked) + " has no child " + inQuotes(step);
            return nullptr;
        }
        at = next;
        walked += "/" + std::string(step);
        path = rest;
    }
    return at;
}

GameObject* RefResolver::follow(const std::vector<GameObject*>& roots, std::string_view path, std::string& error) {
    auto [step, rest] = firstStep(path);
    GameObject* root = step.empty() ? nullptr : pick(roots, step);
    if (!root) {
        error = "no root object " + inQuotes(step);
        return nullptr;
    }
    return descend(*root, rest, error);
}

}  // namespace engine
