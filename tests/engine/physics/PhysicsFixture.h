#pragma once
// A small scene kit for physics tests: an engine, a scene built by a lambda, objects with one shape
// each, and a behaviour that counts the entries it hears.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/EngineTest.h"

namespace physicstest {

/// Counts trigger and collision entries and remembers who came in.
class EntryCounter : public engine::Behaviour {
    HORDE_TYPE(EntryCounter)
public:
    int triggers = 0;
    int collisions = 0;
    std::vector<engine::Collider*> others;
    static void describe(engine::Schema<EntryCounter>& s) { s.inherit<engine::Behaviour>(); }

protected:
    void onTriggerEnter(engine::Collider& other) override { ++triggers; others.push_back(&other); }
    void onCollisionEnter(engine::Collider& other) override { ++collisions; others.push_back(&other); }
};

/// Stands in for the navigation module's agent: physics knows it by its type name only.
class NavMeshAgent : public engine::Component {
    HORDE_TYPE(NavMeshAgent)
public:
    static void describe(engine::Schema<NavMeshAgent>& s) { s.inherit<engine::Component>(); }
};

class PhysicsTest : public testsupport::EngineTest {
public:
    static constexpr float kStep = kPhysicsStep;   ///< One frame, one physics step [s].

protected:
    engine::PhysicsWorld& world() { return engine.system<engine::PhysicsWorld>(); }

    static engine::GameObject* object(engine::Scene& s, const std::string& name, glm::vec3 pos,
                                      engine::Transform* parent = nullptr) {
        engine::GameObject* o = s.createObject(name, parent);
        o->transform().setPosition(pos);
        return o;
    }
    static engine::BoxCollider& box(engine::Scene& s, const std::string& name, glm::vec3 pos, glm::vec3 size) {
        auto& c = object(s, name, pos)->addComponent<engine::BoxCollider>();
        c.size = size;
        return c;
    }
    static engine::SphereCollider& sphere(engine::Scene& s, const std::string& name, glm::vec3 pos, float r) {
        auto& c = object(s, name, pos)->addComponent<engine::SphereCollider>();
        c.radius = r;
        return c;
    }
};

}  // namespace physicstest
