#pragma once
// Scenes made in code for the navigation tests: a floor box to walk on, walls and obstacles on it, agents.
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/BoxCollider.h"
#include "tests/support/EngineTest.h"

namespace navtest {

constexpr float kFrame = 1.0f / 60.0f;

/// A static box: its top is walkable when it is wide enough (a floor), its sides block (a wall).
inline engine::GameObject* box(engine::Scene& s, const char* name, glm::vec3 position, glm::vec3 size,
                               float yawDegrees = 0.0f) {
    engine::GameObject* o = s.createObject(name);
    o->transform().setPosition(position);
    o->transform().setEulerAngles({0.0f, yawDegrees, 0.0f});
    o->addComponent<engine::BoxCollider>().size = size;
    return o;
}

/// A floor whose top is at y = 0, centred on the origin.
inline engine::GameObject* floorBox(engine::Scene& s, float width, float depth) {
    return box(s, "Floor", {0.0f, -0.5f, 0.0f}, {width, 1.0f, depth});
}

/// A wall standing on the floor.
inline engine::GameObject* wall(engine::Scene& s, glm::vec3 footCenter, glm::vec3 size, float yawDegrees = 0.0f) {
    return box(s, "Wall", footCenter + glm::vec3(0.0f, size.y * 0.5f, 0.0f), size, yawDegrees);
}

inline engine::NavMeshAgent& agent(engine::Scene& s, const char* name, glm::vec3 position) {
    engine::GameObject* o = s.createObject(name);
    o->transform().setPosition(position);
    return o->addComponent<engine::NavMeshAgent>();
}

/// A barrel-like obstacle: a carving box with a solid collider of the same size on its object.
inline engine::NavMeshObstacle& obstacle(engine::Scene& s, glm::vec3 footCenter, glm::vec3 size) {
    engine::GameObject* o = s.createObject("Barrier");
    o->transform().setPosition(footCenter + glm::vec3(0.0f, size.y * 0.5f, 0.0f));
    o->addComponent<engine::BoxCollider>().size = size;
    auto& ob = o->addComponent<engine::NavMeshObstacle>();
    ob.size = size;
    return ob;
}

inline float distXZ(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// Scenes load with `load` (the navmesh is built at the load); frames are at the display's rate.
class NavTest : public testsupport::EngineTest {
protected:
    NavTest() : EngineTest(kFrame) {}

    engine::NavWorld& nav() { return engine::NavWorld::get(); }

    engine::NavMeshPath path(glm::vec3 from, glm::vec3 to) {
        engine::NavMeshPath p;
        engine::NavMesh::calculatePath(from, to, p);
        return p;
    }
};

}  // namespace navtest
