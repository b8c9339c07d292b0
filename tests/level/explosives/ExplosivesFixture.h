#pragma once
// A small level kit for the explosives tests: an engine, a scene built by a lambda, pools by tag, and
// members made the way the level data makes them (idle: inactive under the idle name).
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/ParticleSystem.h"
#include "level/explosives/Explosion.h"
#include "tests/support/EngineTest.h"

namespace explosivestest {

class LevelTest : public testsupport::EngineTest {
public:
    static constexpr float kStep = kPhysicsStep;   ///< One frame, one physics step [s].

protected:
    static engine::GameObject* pool(engine::Scene& s, const std::string& tag) {
        engine::GameObject* p = s.createObject(tag);
        p->setTag(tag);
        return p;
    }
    /// An object under `parent` (or a root) at `pos`, turned `yaw` degrees about y.
    static engine::GameObject* object(engine::Scene& s, const std::string& name, glm::vec3 pos = glm::vec3(0.0f),
                                      engine::GameObject* parent = nullptr, float yaw = 0.0f) {
        engine::GameObject* o = s.createObject(name, parent ? &parent->transform() : nullptr);
        o->transform().setPosition(pos);
        o->transform().setEulerAngles({0.0f, yaw, 0.0f});
        return o;
    }
    static Explosion& idleExplosion(engine::Scene& s, engine::GameObject& explosionPool) {
        engine::GameObject* o = object(s, "InactiveExplosion", {}, &explosionPool);
        o->setActive(false);
        return o->addComponent<Explosion>();
    }
    /// A placeable's body: a 1-unit box collider and a navigation obstacle, both on or both off, and a
    /// child whose particle effect is its build effect.
    static engine::GameObject* solid(engine::Scene& s, const std::string& name, glm::vec3 pos, engine::GameObject* parent,
                                     bool on, engine::GameObject** effect) {
        engine::GameObject* o = object(s, name, pos, parent);
        o->addComponent<engine::BoxCollider>().setEnabled(on);
        o->addComponent<engine::NavMeshObstacle>().setEnabled(on);
        engine::GameObject* fx = object(s, "Dust", pos, o);
        fx->addComponent<engine::ParticleSystem>().playOnAwake = false;
        *effect = fx;
        return o;
    }
    /// A prefab-like template outside every scene: an active object with an Explosion.
    static std::unique_ptr<engine::GameObject> explosionTemplate(float range = 7.0f) {
        auto t = std::make_unique<engine::GameObject>("Explosion");
        t->addComponent<Explosion>().Range = range;
        return t;
    }
    static bool solidNow(const engine::GameObject& o) {
        return o.getComponent<engine::BoxCollider>()->enabled() && o.getComponent<engine::NavMeshObstacle>()->enabled();
    }
};

inline void expectAt(const engine::GameObject& o, glm::vec3 p, const char* what) {
    const glm::vec3 at = o.transform().position();
    const float tolerance = 1e-4f * (1.0f + glm::length(p));  // far-flown rockets lose digits
    EXPECT_NEAR(at.x, p.x, tolerance) << what;
    EXPECT_NEAR(at.y, p.y, tolerance) << what;
    EXPECT_NEAR(at.z, p.z, tolerance) << what;
}

/// Where a pooled explosion of an explosive at `item` goes: 2 units ahead on the ground.
inline glm::vec3 aheadOnGround(const engine::GameObject& item) {
    const glm::vec3 p = item.transform().position();
    const glm::vec3 f = item.transform().forward();
    return {p.x + 2.0f * f.x, 0.0f, p.z + 2.0f * f.z};
}

}  // namespace explosivestest
