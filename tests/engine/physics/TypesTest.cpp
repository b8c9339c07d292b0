/*
 * Registers the physics types in an empty registry and checks, against one table of names, that
 * components and their fields can be found the way level data looks them up.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/TypeInfo.h"
#include "engine/physics/PhysicsTypes.h"

using namespace engine;

TEST(PhysicsTypes, LevelDataCanNameEveryComponentAndItsFields) {
    TypeRegistry registry;
    registerPhysicsTypes(registry);
    struct Expect {
        const char* type;
        std::vector<const char*> fields;
    };
    const Expect table[] = {
        {"BoxCollider", {"enabled", "center", "isTrigger", "size"}},
        {"SphereCollider", {"enabled", "center", "isTrigger", "radius"}},
        {"CapsuleCollider", {"enabled", "center", "isTrigger", "radius", "height"}},
        {"CharacterMover", {"enabled", "center", "isTrigger", "radius", "height", "skinWidth"}},
        {"Rigidbody", {"enabled", "mass", "useGravity", "isKinematic", "drag", "angularDrag"}},
    };
    const TypeInfo* collider = registry.find("Collider");
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->create, nullptr) << "a collider needs a shape";
    for (const Expect& e : table) {
        const TypeInfo* t = registry.find(e.type);
        ASSERT_NE(t, nullptr) << e.type;
        EXPECT_TRUE(t->isComponent);
        EXPECT_NE(t->create, nullptr) << e.type;
        for (const char* f : e.fields) EXPECT_NE(t->findField(f), nullptr) << e.type << "." << f;
        // Together with the lookups above, equal counts make the match exact: a field added to a
        // type fails here until the table lists it.
        EXPECT_EQ(t->fields.size(), e.fields.size()) << e.type;
        // The four shapes have to derive from Collider and Rigidbody must not; std::string makes
        // this compare text instead of pointers.
        EXPECT_EQ(t->isA(*collider), std::string(e.type) != "Rigidbody") << e.type;
    }
}
