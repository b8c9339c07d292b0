// Leaving the window during a level opens its pause screen; elsewhere nothing happens.
#include <gtest/gtest.h>

#include <string>

#include "apps/horde/PauseOnFocusLoss.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {

enum class Screen { None, Inactive, Active, NestedInactive };

/// A scene named `name` with a character and a pause screen as `screen` says.
void addScene(Engine& e, const std::string& name, Screen screen) {
    e.scenes().registerScene(name, [screen](Scene& s, std::string&) {
        s.createObject("Character");
        if (screen == Screen::NestedInactive) {
            GameObject* hud = s.createObject("Hud");
            s.createObject("GameOver", &hud->transform())->setActive(false);
        } else if (screen != Screen::None) {
            GameObject* g = s.createObject("GameOver");
            if (screen == Screen::Inactive) g->setActive(false);
        }
        return true;
    });
}

GameObject* findAnyState(Engine& e, const char* name) {
    GameObject* found = nullptr;
    e.scenes().forEachScene([&](const Scene& s) {
        for (std::size_t i = 0; i < s.rootCount() && !found; ++i) {
            GameObject* r = s.root(i);
            if (r->name() == name) found = r;
            else if (Transform* t = r->transform().find(name)) found = &t->gameObject();
        }
    });
    return found;
}

TEST(PauseOnFocusLoss, OpensTheInactivePauseScreenOfALevelOnly) {
    struct Case { const char* scene; Screen screen; bool opens; };
    const Case cases[] = {
        {"Level1", Screen::Inactive, true},
        {"Level12", Screen::NestedInactive, true},   // found wherever it sits in the level
        {"Level3", Screen::Active, false},           // already open: game over or paused
        {"Level1", Screen::None, false},
        {"Menu", Screen::Inactive, false},           // menus and overlays go on
        {"Shop", Screen::Inactive, false},
        {"TheLevel", Screen::Inactive, false},       // the name must start with "Level"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        Engine e;
        addScene(e, c.scene, c.screen);
        ASSERT_TRUE(e.scenes().loadScene(c.scene).ok());
        EXPECT_EQ(pauseOnFocusLoss(e), c.opens);
        if (GameObject* screen = findAnyState(e, "GameOver")) {
            EXPECT_EQ(screen->activeSelf(), c.opens || c.screen == Screen::Active);
        }
    }
}

TEST(PauseOnFocusLoss, ALevelUnderAnOverlayStillPauses) {
    Engine e;
    addScene(e, "Level2", Screen::Inactive);
    addScene(e, "Help", Screen::None);
    ASSERT_TRUE(e.scenes().loadScene("Level2").ok());
    ASSERT_TRUE(e.scenes().loadScene("Help", LoadMode::Additive).ok());
    EXPECT_TRUE(pauseOnFocusLoss(e));
    EXPECT_FALSE(pauseOnFocusLoss(e)) << "a second loss of focus finds it open";
}

}  // namespace
