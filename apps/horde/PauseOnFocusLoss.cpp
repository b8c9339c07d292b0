#include "apps/horde/PauseOnFocusLoss.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace {
// The screen is inactive while the level plays, so the engine's own lookup (active objects only) cannot
// find it: walk the scene, first match in scene order.
engine::GameObject* findIncludingInactive(const engine::Scene& scene, const char* name) {
    std::vector<engine::GameObject*> open;
    for (std::size_t i = scene.rootCount(); i-- > 0;) open.push_back(scene.root(i));
    while (!open.empty()) {
        engine::GameObject* o = open.back();
        open.pop_back();
        if (o->name() == name) return o;
        for (std::size_t i = o->transform().childCount(); i-- > 0;) open.push_back(&o->transform().child(i)->gameObject());
    }
    return nullptr;
}
}  // namespace

bool pauseOnFocusLoss(engine::Engine& engine) {
    engine::GameObject* screen = nullptr;
    engine.scenes().forEachScene([&](const engine::Scene& s) {
        if (screen || !s.isLive() || s.name().rfind("Level", 0) != 0) return;
        screen = findIncludingInactive(s, "GameOver");
    });
    if (!screen || screen->activeSelf()) return false;
    engine.log().info("window lost the focus: pausing the level");
    screen->setActive(true);
    return true;
}
