// DontDestroy keeps its object's root standing through replacing loads; objects without it go.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "frontend/DontDestroy.h"

namespace {

// Loads two small registered scenes one after the other and checks by name which objects outlive
// the replacement. The component sits on a child and not on the root, so the tests can tell
// whether the whole branch above it is kept. The frame between the loads decides the result,
// because the component takes effect in its start.
class DontDestroyTest : public ::testing::Test {
protected:
    void SetUp() override {
        e.log().setEcho(false);
        e.scenes().registerScene("First", [this](engine::Scene& s, std::string&) {
            kept = s.createObject("Kept");
            child = s.createObject("Child", &kept->transform());
            child->addComponent<DontDestroy>();
            s.createObject("Gone");
            return true;
        });
        e.scenes().registerScene("Next", [](engine::Scene& s, std::string&) {
            s.createObject("Other");
            return true;
        });
    }
    engine::Engine e;
    engine::GameObject* kept = nullptr;
    engine::GameObject* child = nullptr;
};

TEST_F(DontDestroyTest, KeepsItsRootAcrossReplacingLoadsOnceStarted) {
    ASSERT_TRUE(e.scenes().loadScene("First").ok());
    e.frame(1.0f / 60.0f);   // its start marks it
    ASSERT_TRUE(e.scenes().loadScene("Next").ok());
    // Comparing with the stored pointer proves that the same object survived, and not a new one of
    // that name.
    EXPECT_EQ(engine::GameObject::find("Kept"), kept) << "the root it hangs under stays, with it";
    EXPECT_EQ(engine::GameObject::find("Child"), child);
    EXPECT_TRUE(child->activeInHierarchy());
    EXPECT_EQ(engine::GameObject::find("Gone"), nullptr);
    EXPECT_NE(engine::GameObject::find("Other"), nullptr);
    e.frame(1.0f / 60.0f);
    ASSERT_TRUE(e.scenes().loadScene("Next").ok());
    EXPECT_EQ(engine::GameObject::find("Kept"), kept) << "later loads leave it too";
}

TEST_F(DontDestroyTest, DoesNothingBeforeItsStart) {
    ASSERT_TRUE(e.scenes().loadScene("First").ok());
    ASSERT_TRUE(e.scenes().loadScene("Next").ok());   // no frame ran: no start yet
    // Looked up by name only, since the pointer in kept no longer refers to a living object.
    EXPECT_EQ(engine::GameObject::find("Kept"), nullptr);
}

}  // namespace
