/*
 * Turns objects into paths and paths back into objects. Writing climbs from the object to its root
 * and picks each step with `stepTo`, which accepts a name only if `RefResolver::pick` finds that
 * very object by it. Both directions take their first step from `loadedRoots`, so they agree on
 * root indices.
 */
#include "engine/data/ObjectPath.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/data/RefResolver.h"

namespace engine {

namespace {

/// The step that picks `o` among `siblings`: its name when that finds it first, else its index.
std::string stepTo(const GameObject& o, const std::vector<GameObject*>& siblings) {
    const std::string& n = o.name();
    std::size_t ignored = 0;
    // An empty name, one holding a slash or one that reads as an index step would not read back as
    // a name.
    const bool plain = !n.empty() && n.find('/') == std::string::npos && !RefResolver::indexStep(n, ignored);
    if (plain && RefResolver::pick(siblings, n) == &o) return n;
    // The index counts all siblings, not just namesakes: the second Crate in Crate, Lamp, Crate is
    // "#2".
    for (std::size_t i = 0; i < siblings.size(); ++i) if (siblings[i] == &o) return "#" + std::to_string(i);
    return {};
}

}  // namespace

std::vector<GameObject*> loadedRoots() {
    std::vector<GameObject*> roots;
    if (Engine* e = Engine::currentOrNull()) {
        // Root indices run on across scenes: after a first scene with two roots, the next scene's
        // first root is index 2.
        e->scenes().forEachScene([&](Scene& s) {
            for (std::size_t i = 0; i < s.rootCount(); ++i) roots.push_back(s.root(i));
        });
    }
    return roots;
}

GameObject* resolvePath(std::string_view path) {
    std::string ignored;
    return RefResolver::follow(loadedRoots(), path, ignored);
}

std::string pathBelow(const GameObject& top, const GameObject& object) {
    std::string path;
    // `top` must be `object` or one of its ancestors, since the climb ends only on reaching it.
    for (const GameObject* at = &object; at != &top; at = &at->transform().parent()->gameObject()) {
        const Transform& p = *at->transform().parent();
        std::vector<GameObject*> siblings;
        for (std::size_t i = 0; i < p.childCount(); ++i) siblings.push_back(&p.child(i)->gameObject());
        const std::string step = stepTo(*at, siblings);
        path = path.empty() ? step : step + "/" + path;
    }
    return path;
}

std::string pathOf(const GameObject& object) {
    const GameObject& top = const_cast<GameObject&>(object).transform().root().gameObject();
    const std::string first = stepTo(top, loadedRoots());
    // No step is found when the topmost object is not among the loaded roots.
    if (first.empty()) return {};
    const std::string below = pathBelow(top, object);
    return below.empty() ? first : first + "/" + below;
}

}  // namespace engine
