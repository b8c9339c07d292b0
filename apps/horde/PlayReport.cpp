/*
 * Gathers facts about a run in two steps: sample() adds up what can be seen after a frame, and
 * toJson() joins those totals with the engine's state at the time of the call. Objects are looked
 * up by name again at each sample, so they may appear, vanish or be replaced between frames.
 * Optional members mark things not seen yet, which keeps "absent" apart from zero in the output.
 */
#include "apps/horde/PlayReport.h"

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/LineRenderer.h"
#include "level/hud/OnScreenControlsFade.h"
#include "level/spawner/ZombieSpawner.h"
#include "level/weapons/gunScript.h"

namespace {
// Rounds to three decimals, 1.23456 to 1.235. The arithmetic is in double because a rounded float,
// widened for JSON, would print stray digits.
nlohmann::json vec(glm::vec3 v) {
    auto r = [](float x) { return std::round(static_cast<double>(x) * 1000.0) / 1000.0; };
    return nlohmann::json::array({r(v.x), r(v.y), r(v.z)});
}

// The pause screen is inactive while the level plays, which the engine's lookup does not see.
const engine::GameObject* findRootAnyState(engine::Engine& engine, const char* name) {
    const engine::GameObject* found = nullptr;
    // The walk does not stop early, so the guard is what makes the first matching scene win.
    engine.scenes().forEachScene([&](const engine::Scene& s) {
        if (!found) found = s.findRoot(name);
    });
    return found;
}

// Searches whole hierarchies, inactive objects included. The visiting order is of no interest,
// since the answer is just whether one exists.
bool anyComponent(engine::Engine& engine, const char* typeName) {
    bool found = false;
    std::vector<const engine::GameObject*> open;
    engine.scenes().forEachScene([&](const engine::Scene& s) {
        for (std::size_t i = 0; i < s.rootCount(); ++i) open.push_back(s.root(i));
    });
    while (!open.empty() && !found) {
        const engine::GameObject* o = open.back();
        open.pop_back();
        found = o->getComponent(typeName) != nullptr;
        for (std::size_t i = 0; i < o->transform().childCount(); ++i) open.push_back(&o->transform().child(i)->gameObject());
    }
    return found;
}

engine::LineRenderer* shotLine() {
    engine::GameObject* gun = engine::GameObject::find("BulletSpawn");
    return gun ? gun->getComponent<engine::LineRenderer>() : nullptr;
}
}  // namespace

void PlayReport::sample(engine::Engine& engine) {
    // Counted first, so the zero-based number of the current frame is frames_ - 1 in the rest of
    // this method.
    ++frames_;
    if (engine::GameObject* character = engine::GameObject::find("Character")) {
        const glm::vec3 p = character->transform().position();
        // The first sighting sets the start and adds no distance. Moving along x from 0 to 3 and
        // back to 1 gives a path of 5 and an end of 1.
        if (!characterStart_) characterStart_ = p;
        else characterPath_ += glm::distance(characterEnd_, p);
        characterEnd_ = p;
    }
    // Two points are required because positions 0 and 1 are read below.
    if (engine::LineRenderer* line = shotLine(); line && line->enabled() && line->positionCount() >= 2) {
        ++lineFrames_;
        if (!firstLineFrame_) firstLineFrame_ = frames_ - 1;
        lineFrom_ = line->worldPosition(0);
        lineTo_ = line->worldPosition(1);
    }
    if (const engine::GameObject* screen = findRootAnyState(engine, "GameOver"); screen && screen->activeSelf()) ++pausedFrames_;
    if (engine::GameObject* gun = engine::GameObject::find("BulletSpawn")) {
        // Adds an entry on a change: kinds A, A, B, A over frames 0 to 3 leave entries for frames
        // 0, 2 and 3.
        if (const auto* g = gun->getComponent<gunScript>(); g && (weapons_.empty() || weapons_.back().kind != g->weaponType)) {
            weapons_.push_back({frames_ - 1, g->weaponType});
        }
    }
    if (engine::GameObject* pool = engine::GameObject::find("ZombiePool")) {
        if (const auto* spawner = pool->getComponent<ZombieSpawner>()) {
            if (!killsAtStart_) killsAtStart_ = spawner->ZombiesKilled;
            killsNow_ = spawner->ZombiesKilled;
        }
    }
}

nlohmann::json PlayReport::toJson(engine::Engine& engine, const nlohmann::json& extra) const {
    nlohmann::json j = nlohmann::json::object();
    j["frames"] = frames_;
    nlohmann::json scenes = nlohmann::json::array();
    engine.scenes().forEachScene([&](const engine::Scene& s) { scenes.push_back(s.name()); });
    j["scenes"] = scenes;
    j["gameSeconds"] = std::round(engine.time().time() * 1000.0) / 1000.0;
    j["timeScale"] = engine.time().timeScale();
    j["targetFrameRate"] = engine.time().targetFrameRate();
    if (characterStart_) {
        j["character"] = {{"start", vec(*characterStart_)}, {"end", vec(characterEnd_)},
                          {"path", std::round(characterPath_ * 1000.0) / 1000.0}};
    } else {
        j["character"] = nullptr;
    }
    // A line seen earlier is still reported if the gun is gone by now. One that exists but was
    // never shown gives zero frames, zero points and a null firstFrame.
    if (shotLine() || lineFrames_ > 0) {
        j["shotLine"] = {{"framesShown", lineFrames_}, {"from", vec(lineFrom_)}, {"to", vec(lineTo_)},
                         {"firstFrame", firstLineFrame_ ? nlohmann::json(*firstLineFrame_) : nlohmann::json(nullptr)}};
    } else {
        j["shotLine"] = nullptr;
    }
    if (const engine::GameObject* screen = findRootAnyState(engine, "GameOver")) {
        j["pauseScreen"] = {{"open", screen->activeSelf()}, {"framesOpen", pausedFrames_}};
    } else {
        j["pauseScreen"] = nullptr;
    }
    // Whether the level has the HUD that turns the fire keys into shots.
    j["hud"] = anyComponent(engine, "ButtonController");
    nlohmann::json weapons = nlohmann::json::array();
    for (const WeaponChange& w : weapons_) weapons.push_back({{"frame", w.frame}, {"kind", w.kind}});
    j["weapons"] = weapons;
    // A first sample of 40 and a last one of 47 give 7; null means no spawner was ever sampled.
    j["kills"] = killsAtStart_ ? nlohmann::json(killsNow_ - *killsAtStart_) : nlohmann::json(nullptr);
    // Stays null unless a root object carries the fade; with several, the last one visited
    // decides.
    j["onScreenControls"] = nullptr;
    engine.scenes().forEachScene([&](const engine::Scene& s) {
        for (std::size_t i = 0; i < s.rootCount(); ++i) {
            if (const auto* fade = s.root(i)->getComponent<OnScreenControlsFade>()) j["onScreenControls"] = fade->shown();
        }
    });
    // Merged last, so a key in extra replaces a field of the same name set above.
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
    return j;
}
