// Scenes: build list, replacing and additive loads, loads asked during a frame, unloading.
#include <gtest/gtest.h>

#include <algorithm>

#include "Recorder.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

using namespace engine;
using enginetest::Journal;
using enginetest::Recorder;
using Lines = std::vector<std::string>;

namespace {

// Asks for a load of `scene` in its update, once.
class Loader : public Behaviour {
    HORDE_TYPE(Loader)
public:
    std::string scene;
    LoadMode mode = LoadMode::Single;
    static void describe(Schema<Loader>& s) { s.inherit<Behaviour>(); }

protected:
    void update() override {
        if (scene.empty()) return;
        if (Recorder::journal) Recorder::journal->add("Loader", "asks");
        Engine::current().scenes().loadScene(scene, mode);
        scene.clear();
    }
};

// On disable, tries to make objects; a scene that unloads must refuse them.
class Spawner : public Behaviour {
    HORDE_TYPE(Spawner)
public:
    GameObject* tmpl = nullptr;
    bool created = false;
    static void describe(Schema<Spawner>& s) { s.inherit<Behaviour>(); }

protected:
    void onDisable() override {
        Scene* sc = gameObject().scene();
        created = sc->createObject("Late") != nullptr || (tmpl && GameObject::instantiate(*tmpl) != nullptr);
        if (Recorder::journal) Recorder::journal->add("Spawner", created ? "created" : "refused");
    }
};

// Asks for the unload of `scene` in its update, once, and notes in `doneWhenAsked` (outside it, since the
// unload destroys it) whether it was done at once.
class Unloader : public Behaviour {
    HORDE_TYPE(Unloader)
public:
    std::string scene;
    bool* doneWhenAsked = nullptr;   ///< Outside the behaviour: it is gone with the scene it unloads.
    static void describe(Schema<Unloader>& s) { s.inherit<Behaviour>(); }

protected:
    void update() override {
        if (scene.empty()) return;
        if (Recorder::journal) Recorder::journal->add("Unloader", "asks");
        const bool done = Engine::current().scenes().unloadSceneAsync(scene).isDone();
        if (doneWhenAsked) *doneWhenAsked = done;
        scene.clear();
    }
};

class Scenes : public ::testing::Test {
protected:
    void SetUp() override {
        Recorder::journal = &j;
        e.scenes().setBuildList({"Menu", "Level1"});
        for (const char* name : {"Menu", "Level1", "Overlay"}) {
            e.scenes().registerScene(name, [name](Scene& s, std::string&) {
                s.createObject(std::string(name) + "Root")->addComponent<Recorder>();
                return true;
            });
        }
    }
    void TearDown() override { Recorder::journal = nullptr; }
    Engine e;
    Journal j;
};

}  // namespace

TEST_F(Scenes, LoadByNameAndIndex) {
    EXPECT_TRUE(e.scenes().loadScene(1).ok());
    EXPECT_EQ(e.scenes().activeScene()->name(), "Level1");
    EXPECT_EQ(e.scenes().activeSceneIndex(), 1);
    EXPECT_TRUE(e.scenes().loadScene("Menu").ok());
    EXPECT_EQ(e.scenes().activeSceneIndex(), 0);
    EXPECT_EQ(e.scenes().sceneCount(), 1u);
    EXPECT_FALSE(e.scenes().loadScene(5).ok());
    EXPECT_FALSE(e.scenes().loadScene("Nowhere").ok());
    EXPECT_EQ(e.scenes().activeScene()->name(), "Menu") << "a refused load leaves the game as it was";
}

TEST_F(Scenes, AdditiveLoadAndUnloadAskedDuringAFrame) {
    e.scenes().loadScene("Menu");
    e.scenes().loadScene("Overlay", LoadMode::Additive);
    EXPECT_EQ(e.scenes().sceneCount(), 2u);
    EXPECT_EQ(e.scenes().activeScene()->name(), "Menu") << "an additive load keeps the active scene";
    EXPECT_EQ(e.scenes().getSceneByName("Overlay")->buildIndex(), -1);
    EXPECT_NE(GameObject::find("OverlayRoot"), nullptr);
    e.frame(1.0f / 60.0f);
    j.take();

    Unloader& u = e.scenes().getSceneByName("Overlay")->root(0)->addComponent<Unloader>();
    bool doneWhenAsked = true;
    u.scene = "Overlay";
    u.doneWhenAsked = &doneWhenAsked;
    const Ref<Unloader> unloader = &u;
    e.frame(1.0f / 60.0f);  // its start
    e.frame(1.0f / 60.0f);
    EXPECT_FALSE(doneWhenAsked) << "an unload asked during a frame waits for its end";
    EXPECT_EQ(unloader, nullptr) << "it went with its scene";
    EXPECT_EQ(j.take(), (Lines{"Unloader.asks", "OverlayRoot.onDisable", "OverlayRoot.onDestroy"}));
    EXPECT_EQ(GameObject::find("OverlayRoot"), nullptr);
    EXPECT_EQ(e.scenes().sceneCount(), 1u);
}

TEST_F(Scenes, LoadAskedDuringAFrameHappensAtItsEnd) {
    e.scenes().loadScene("Menu");
    e.scenes().activeScene()->root(0)->addComponent<Loader>().scene = "Level1";
    e.frame(1.0f / 60.0f);
    // The menu's start, the request, then at the frame's end the old scene goes and the new one comes.
    EXPECT_EQ(j.take(), (Lines{"MenuRoot.onLoad", "MenuRoot.onEnable", "MenuRoot.onStart", "Loader.asks",
                               "MenuRoot.onDisable", "MenuRoot.onDestroy", "Level1Root.onLoad", "Level1Root.onEnable"}));
    EXPECT_EQ(e.scenes().activeScene()->name(), "Level1");
}

TEST_F(Scenes, NothingIsCreatedWhileASceneUnloads) {
    e.scenes().registerScene("Busy", [](Scene& s, std::string&) {
        GameObject* t = s.createObject("Template");
        t->setActive(false);
        s.createObject("S")->addComponent<Spawner>().tmpl = t;
        return true;
    });
    e.scenes().loadScene("Busy");
    j.take();
    e.scenes().loadScene("Menu");
    EXPECT_EQ(j.take("Spawner"), (Lines{"Spawner.refused"}));
    EXPECT_EQ(GameObject::find("Late"), nullptr);
    EXPECT_EQ(e.scenes().sceneCount(), 1u);
}

TEST_F(Scenes, BuilderErrorRefusesTheLoad) {
    e.scenes().registerScene("Broken", [](Scene& s, std::string& error) {
        s.createObject("Half");
        error = "Broken.json: object \"Half\" field \"x\": expected float, got string";
        return false;
    });
    e.scenes().loadScene("Menu");
    AsyncOperation op = e.scenes().loadScene("Broken");
    EXPECT_TRUE(op.isDone());
    EXPECT_FALSE(op.ok());
    EXPECT_NE(op.error().find("field \"x\""), std::string::npos);
    EXPECT_EQ(e.scenes().activeScene()->name(), "Menu");
    EXPECT_EQ(GameObject::find("Half"), nullptr);
}

namespace {

// Journals the moment the engine tells it to let go, and its own end.
class EndingSystem : public EngineSystem {
public:
    ~EndingSystem() override { if (Recorder::journal) Recorder::journal->add("System", "destroyed"); }
    void shutdown() override { if (Recorder::journal) Recorder::journal->add("System", "shutdown"); }
};

}  // namespace

// What a system holds outside the scenes (the asset registry's prefab templates) goes at shutdown: after
// every scene object, while every system is still there for it to unregister from.
TEST(EngineEnd, SystemsShutDownAfterTheScenesAndBeforeAnySystemGoes) {
    Journal j;
    Recorder::journal = &j;
    {
        Engine e;
        e.scenes().registerScene("Arena", [](Scene& s, std::string&) {
            s.createObject("Root")->addComponent<Recorder>();
            return true;
        });
        e.scenes().loadScene("Arena");
        e.system<EndingSystem>();
        j.take();
    }
    const Lines lines = j.take();
    Recorder::journal = nullptr;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "System.destroyed");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "System.shutdown");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Root.onDestroy"), lines.end());
}
