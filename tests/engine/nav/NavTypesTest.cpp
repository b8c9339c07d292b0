// Level data names the navigation components and their fields through the type registry.
#include <gtest/gtest.h>

#include "engine/core/TypeInfo.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavTypes.h"

using namespace engine;

// The local registry is filled by registerNavTypes alone in this test, so a successful lookup
// shows that this call registered the type.
TEST(NavTypes, LevelDataCanNameAgentsAndObstaclesAndTheirFields) {
    TypeRegistry registry;
    registerNavTypes(registry);
    struct Case {
        const char* type;
        std::vector<const char*> fields;
    };
    const Case cases[] = {
        {"NavMeshAgent", {"enabled", "speed", "acceleration", "angularSpeed", "stoppingDistance", "radius", "height",
                          "baseOffset", "isStopped", "updateRotation"}},
        {"NavMeshObstacle", {"enabled", "center", "size", "carve"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const TypeInfo* t = registry.find(c.type);
        // A fatal check, because the lines below dereference t; the first missing type ends the
        // whole test, not just its case.
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->isComponent);
        ASSERT_NE(t->create, nullptr);
        // The created object is a temporary that dies with this statement, so its pointer is cast
        // and compared here and not kept.
        EXPECT_NE(dynamic_cast<Component*>(t->create().get()), nullptr);
        for (const char* f : c.fields) EXPECT_NE(t->findField(f), nullptr) << f;
    }
    // A value written through the reflected field lands in the component.
    NavMeshAgent agent;
    const FieldInfo* f = registry.find("NavMeshAgent")->findField("stoppingDistance");
    *static_cast<float*>(f->in(agent)) = 2.5f;
    // 2.5 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(agent.stoppingDistance, 2.5f);
}
