// Objects, lookup, hierarchy and the world-space conventions.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "Recorder.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

// Compares each component within 1e-4, which allows for rounding in the rotations. A failure is
// reported at these lines, not at the call, which is why long tests wrap their calls in
// SCOPED_TRACE.
void expectVec(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Loads two scenes side by side. A holds a tagged Pool with Member0 to Member2 and an inactive
// Twin; B holds an active Twin with the same name and tag, so lookups have to choose between them.
class Objects : public ::testing::Test {
protected:
    void SetUp() override {
        e.scenes().registerScene("A", [](Scene& s, std::string&) {
            GameObject* pool = s.createObject("Pool");
            pool->setTag("ExplosionPool");
            for (int i = 0; i < 3; ++i) s.createObject("Member" + std::to_string(i), &pool->transform());
            GameObject* hidden = s.createObject("Twin");
            hidden->setActive(false);
            hidden->setTag("Player");
            return true;
        });
        e.scenes().registerScene("B", [](Scene& s, std::string&) {
            s.createObject("Twin")->setTag("Player");
            return true;
        });
        e.scenes().loadScene("A");
        // Additive leaves A loaded; a replacing load would destroy the pool that the tests use.
        e.scenes().loadScene("B", LoadMode::Additive);
    }
    Engine e;
};

}  // namespace

TEST_F(Objects, FindSeesOnlyActiveObjectsInSceneOrder) {
    GameObject* twin = GameObject::find("Twin");
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->scene()->name(), "B") << "the inactive twin in A is skipped";
    EXPECT_EQ(GameObject::findWithTag("Player"), twin);
    EXPECT_EQ(GameObject::findWithTag("ExplosionPool")->name(), "Pool");
    EXPECT_EQ(GameObject::find("Member1")->path(), "Pool/Member1");
    EXPECT_EQ(GameObject::find("twin"), nullptr) << "names compare exactly";
    // Member1's own flag stays on, yet it is no longer found: lookup goes by activity in the
    // hierarchy.
    GameObject::find("Pool")->setActive(false);
    EXPECT_EQ(GameObject::find("Member1"), nullptr);
    EXPECT_EQ(GameObject::findWithTag("Nothing"), nullptr);
}

TEST_F(Objects, SiblingOrderIsExplicit) {
    Transform& pool = GameObject::find("Pool")->transform();
    // Moves Member0 behind the others, giving the order 1, 2, 0.
    pool.child(0)->setAsLastSibling();
    EXPECT_EQ(pool.child(0)->gameObject().name(), "Member1");
    EXPECT_EQ(pool.child(2)->gameObject().name(), "Member0");
    // Moves Member0 from the end to the middle: 1, 0, 2. Member2 is pushed back to index 2.
    pool.child(2)->setSiblingIndex(1);
    EXPECT_EQ(pool.child(1)->gameObject().name(), "Member0");
    EXPECT_EQ(pool.find("Member2")->siblingIndex(), 2);
}

TEST_F(Objects, SetParentKeepsTheWorldPoseOrTheLocalOne) {
    GameObject* pool = GameObject::find("Pool");
    pool->transform().setPosition({10, 0, 0});
    pool->transform().setEulerAngles({0, 90, 0});
    GameObject* loose = e.scenes().activeScene()->createObject("Loose");
    loose->transform().setPosition({1, 2, 3});

    // true keeps the world pose, so the local one is recomputed: the offset (-9, 2, 3) from the
    // pool, turned back by 90 degrees, becomes (-3, 2, -9).
    loose->transform().setParent(&pool->transform(), true);
    expectVec(loose->transform().position(), {1, 2, 3});
    EXPECT_EQ(pool->transform().child(pool->transform().childCount() - 1), &loose->transform());

    // false keeps the local numbers, which at the root are world numbers, so the object jumps to
    // where its old local position points.
    loose->transform().setParent(nullptr, false);
    const glm::vec3 local = loose->transform().localPosition();
    expectVec(loose->transform().position(), local);
    EXPECT_EQ(loose->transform().parent(), nullptr);

    // Moving under an inactive parent deactivates it in the hierarchy.
    pool->setActive(false);
    loose->transform().setParent(&pool->transform());
    EXPECT_FALSE(loose->activeInHierarchy());
}

// The world pose is kept between asks: every change along the chain, read after a read, must show.
TEST_F(Objects, WorldPoseFollowsEveryChangeAlongTheChainAfterBeingRead) {
    Transform& pool = GameObject::find("Pool")->transform();
    Transform& member = *pool.child(0);
    GameObject* grandchild = e.scenes().activeScene()->createObject("Leaf", &member);
    Transform& leaf = grandchild->transform();
    leaf.setLocalPosition({0, 0, 1});
    // This first read matters: it gives the chain a kept pose that the changes below must make
    // stale.
    expectVec(leaf.position(), {0, 0, 1});

    pool.setPosition({5, 0, 0});
    {
        SCOPED_TRACE("a grandparent moved");
        expectVec(leaf.position(), {5, 0, 1});
    }
    member.setEulerAngles({0, 90, 0});
    {
        SCOPED_TRACE("a parent turned");
        // The leaf's local +Z now points along world +X: 5 + 1 = 6.
        expectVec(leaf.position(), {6, 0, 0});
    }
    pool.setLocalScale({2, 2, 2});
    {
        SCOPED_TRACE("a grandparent grew");
        // The pool's scale doubles the offset below it but not its own position: 5 + 2 x 1 = 7.
        expectVec(leaf.position(), {7, 0, 0});
    }
    leaf.setLocalPosition({0, 0, 2});
    {
        SCOPED_TRACE("the object itself moved");
        // 5 + 2 x 2 = 9.
        expectVec(leaf.position(), {9, 0, 0});
    }

    leaf.setParent(nullptr, false);
    {
        SCOPED_TRACE("moved to the root keeping its local pose");
        expectVec(leaf.position(), {0, 0, 2});
    }
    leaf.setParent(&member, false);
    {
        SCOPED_TRACE("moved back under the turned parent");
        expectVec(leaf.position(), {9, 0, 0});
    }
    // The way back: (9 - 5) / 2 = 2, and world +X is the member's local +Z. It also makes the
    // member compute its inverse before the scale changes.
    expectVec(member.inverseTransformPoint({9, 0, 0}), {0, 0, 2});
    pool.setLocalScale({1, 1, 1});
    expectVec(leaf.transformPoint({0, 0, 0}), leaf.position());
    // Without the scale the offset is 2 again: 5 + 2 = 7.
    expectVec(leaf.position(), {7, 0, 0});
    {
        SCOPED_TRACE("the inverse follows the change too");
        // The same world point is now (9 - 5) / 1 = 4 away; an inverse kept from before would
        // still say 2.
        expectVec(member.inverseTransformPoint({9, 0, 0}), {0, 0, 4});
    }
    leaf.setPosition({5, 0, 3});
    {
        SCOPED_TRACE("a world pose set under the changed parent");
        // The offset from the member is (0, 0, 3), and under its 90 degree yaw world +Z is local
        // -X, hence -3.
        expectVec(leaf.localPosition(), {-3, 0, 0});
    }
}

TEST(Conventions, ForwardIsPlusZAndEulerIsDegreesYawAboutY) {
    Engine e;
    // Built outside a scene and declared after the engine, so it is destroyed first.
    GameObject o("O");
    Transform& t = o.transform();
    expectVec(t.forward(), {0, 0, 1});
    expectVec(t.right(), {1, 0, 0});
    t.setEulerAngles({0, 90, 0});
    expectVec(t.forward(), {1, 0, 0});
    t.setEulerAngles({30, 45, 60});
    // With three different angles the round trip works only if setting and reading apply the axes
    // in the same order.
    expectVec(t.eulerAngles(), {30, 45, 60});
    t.setEulerAngles({0, -90, 0});
    // Angles are read back as positive values: -90 comes out as 270.
    expectVec(t.eulerAngles(), {0, 270, 0});
    // Back to the identity (glm's constructor takes w first), so lookAt starts from a known
    // rotation.
    t.setRotation(glm::quat(1, 0, 0, 0));
    t.lookAt({0, 0, -5});
    expectVec(t.forward(), {0, 0, -1});
    t.lookAt({3, 0, 0});
    expectVec(t.forward(), {1, 0, 0});
    expectVec(t.up(), {0, 1, 0});
}

TEST(RandomGenerator, SeededRangesAndSphere) {
    Engine e;
    Random& r = e.random();
    r.setSeed(7);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(r.range(0, 9));
    // The same seed must replay the same 50 values, which also shows that setSeed resets the whole
    // sequence.
    r.setSeed(7);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(r.range(0, 9), first[i]);
    // Records whether 4, the highest value range(2, 5) can give, turned up; otherwise a range that
    // stopped at 3 would pass the bounds checks.
    bool sawTop = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = r.range(2, 5);
        EXPECT_GE(v, 2);
        EXPECT_LT(v, 5) << "the integer range excludes its top";
        sawTop |= v == 4;
        const float f = r.range(-1.5f, 2.5f);
        EXPECT_GE(f, -1.5f);
        // Unlike the integer range, the float range may return its top.
        EXPECT_LE(f, 2.5f);
        // The small slack allows for rounding in the length of a point on the surface.
        EXPECT_LE(glm::length(r.insideUnitSphere()), 1.0f + 1e-6f);
    }
    EXPECT_TRUE(sawTop);
    // An empty integer range gives its lower bound.
    EXPECT_EQ(r.range(3, 3), 3);
}

TEST(LogSink, KeepsLinesForDrainAndDropsTheOldestWhenFull) {
    Log log(3);
    log.setEcho(false);
    for (const char* l : {"a", "b", "c", "d"}) log.info(l);
    // Three slots and four lines: d overwrites a, and the loss is counted.
    EXPECT_EQ(log.dropped(), 1u);
    EXPECT_EQ(log.drain(), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_TRUE(log.drain().empty());
}
