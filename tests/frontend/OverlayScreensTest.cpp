// The overlay screens over a small menu: the shop and the paged screens with their selection on each kind
// of device, and the helpers that adapt screens to the device and to the player's sign-in.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/SceneManager.h"
#include "engine/input/Device.h"
#include "engine/platform/UrlOpener.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "frontend/CombineChildren.h"
#include "frontend/OnlyActiveIfTouch.h"
#include "frontend/RefreshBalance.h"
#include "frontend/SetHightlight.h"
#include "frontend/_GLOBAL.h"
#include "frontend/defaultSelect.h"
#include "frontend/fadeOutObjects.h"
#include "frontend/helpScreen.h"
#include "frontend/hideButtonIfNotSignedIn.h"
#include "frontend/onlyActiveIfTV.h"
#include "frontend/onlyOnIOS.h"
#include "frontend/shop.h"
#include "services/Deployment.h"
#include "services/GameService.h"
#include "services/GameState.h"
#include "services/PreferenceStore.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TempFolder.h"

using engine::Button;
using engine::GameObject;
using engine::Selectable;

namespace {

class Opener : public engine::UrlOpener {
public:
    std::vector<std::string> opened;
    bool open(std::string_view url, std::string*) override {
        opened.emplace_back(url);
        return true;
    }
};

// The sign-in answer is a plain field, so a test can flip it between two frames. The achievement
// and score calls have empty bodies and leave the answer untouched.
class SignIn : public services::GameService {
public:
    bool signedIn = false;
    void UnlockAchievement(std::string_view) override {}
    void PostScore(std::string_view, std::int64_t) override {}
    bool IsPlayerSignedIn() override { return signedIn; }
};

// A menu scene "Menu" with its event system and the named buttons the overlays hand the selection to;
// the overlay itself is built by each test as a scene loaded on top.
class Overlays : public testsupport::EngineTest {
protected:
    // The credits are a static that outlives each test, so they go back to zero here: the reward
    // test expects exactly 25 after adding 25. The deployment settings are saved before a test can
    // replace them, and the model name is set to a known value so that one left by an earlier test
    // does not carry over.
    void SetUp() override {
        EngineTest::SetUp();
        data.asDataHome();
        engine::UrlOpener::set(&opener);
        savedSettings = services::Deployment::get();
        _GLOBAL::GAME_CREDITS = 0;
        engine::Device::get().setModelName("PC");
    }
    // The opener is a member of the fixture, so the global pointer to it is cleared here while the
    // object still exists.
    void TearDown() override {
        engine::UrlOpener::set(nullptr);
        services::GameService::set(nullptr);
        services::Deployment::set(savedSettings);   // read once a process: later tests need them
        engine::Device::get().resetTelevisionTest();
    }

    // The mode is set before the television test is reset, so that a result obtained under the
    // previous mode does not reach the next screen. Tests that go through both kinds of device in
    // one run depend on this.
    void device(bool television) {
        engine::Device::get().setUiMode(television ? engine::UiMode::Television : engine::UiMode::Normal);
        engine::Device::get().resetTelevisionTest();
    }

    /// Loads the menu with buttons of these names, then `overlay` on top, and runs the starts.
    void open(const std::vector<std::string>& menuButtons, const std::string& overlay,
              const std::function<void(engine::Scene&)>& build) {
        engine.scenes().setBuildList({"Menu", overlay});
        // Each call builds a new event system and overwrites the fixture's pointer, so a test that
        // opens screens in a loop reads the selection of the current round.
        load([&](engine::Scene& s) {
            GameObject* events = s.createObject("EventSystem");
            eventSystem = &events->addComponent<engine::EventSystem>();
            for (const std::string& name : menuButtons) s.createObject(name)->addComponent<Button>();
        }, "Menu");
        // The menu holds the selection when an overlay opens, as it does under a pad.
        if (!menuButtons.empty()) {
            // The first name in the list takes the selection. A touch test that later reads
            // "(none)" therefore shows that a real selection was cleared, not that there never was
            // one. With an empty list this step is skipped, since front() needs at least one
            // element.
            eventSystem->firstSelected = GameObject::find(menuButtons.front());
            eventSystem->setSelected(eventSystem->firstSelected);
        }
        // The loader captures a copy of build, because the registration outlasts this call while
        // the parameter is only a reference. Returning true reports that the scene was built.
        engine.scenes().registerScene(overlay, [build](engine::Scene& s, std::string&) {
            build(s);
            return true;
        });
        // The additive mode keeps the menu loaded underneath; without it the buttons that should
        // receive the selection on exit would be gone. The frame that follows lets the overlay's
        // start code run before the test looks at it.
        ASSERT_TRUE(engine.scenes().loadScene(overlay, engine::LoadMode::Additive).ok());
        frames(1);
    }

    // The button's object belongs to the scene, not to the caller. After Exit the tests therefore
    // go by the selection's name and the list of scenes and no longer touch the overlay's buttons.
    Button& button(engine::Scene& s, const std::string& name, GameObject* parent) {
        return s.createObject(name, &parent->transform())->addComponent<Button>();
    }

    // Gives a name even when nothing is selected, so that an expectation compares plain strings
    // and a failure prints which control held the selection. It needs open() to have set the event
    // system.
    std::string selected() const {
        GameObject* o = eventSystem->currentSelected();
        return o ? o->name() : "(none)";
    }
    // Walks the loaded scenes, since an overlay sits beside the menu. The running "or" keeps an
    // earlier match: for "Shop" followed by another scene the result stays true.
    bool loaded(const std::string& scene) {
        bool found = false;
        engine.scenes().forEachScene([&](const engine::Scene& s) { found = found || s.name() == scene; });
        return found;
    }

    testsupport::TempFolder data{"overlays"};
    Opener opener;
    services::DeploymentSettings savedSettings;
    engine::EventSystem* eventSystem = nullptr;
};

// ---- The shop.

class ShopScreen : public Overlays {
protected:
    // Builds the shop with three buttons, one of them inactive from the beginning, so the tests
    // can see whether inactive buttons are treated like the others. The default button is assigned
    // inside the builder, before the frame in which the shop starts.
    void openShop(bool television, const std::vector<std::string>& menuButtons = {"Play", "Equip"}) {
        device(television);
        open(menuButtons, "Shop", [&](engine::Scene& s) {
            GameObject* root = s.createObject("ShopScreen");
            theShop = &root->addComponent<shop>();
            theShop->DefaultStartButton = &button(s, "Collect", root);
            hidden = &button(s, "Later", root);
            hidden->gameObject().setActive(false);
            back = &button(s, "Back", root);
        });
    }
    shop* theShop = nullptr;
    Button* hidden = nullptr;
    Button* back = nullptr;
};

// The menu offers both Play and Equip here, so ending on Play also fixes which of the two is
// preferred. The frame after Exit gives the scene time to unload before the list of scenes is
// checked.
TEST_F(ShopScreen, OnTelevisionSelectsItsDefaultAndHandsTheSelectionToPlay) {
    openShop(true);
    EXPECT_EQ(selected(), "Collect");
    EXPECT_EQ(back->navigation, Selectable::Navigation::Automatic);
    theShop->Exit();
    frames(1);
    EXPECT_EQ(selected(), "Play");
    EXPECT_FALSE(loaded("Shop"));
}

// Equip is only the fallback: it receives the selection when the menu has no button called Play.
TEST_F(ShopScreen, OnTelevisionWithoutPlaySelectsEquip) {
    openShop(true, {"Equip"});
    theShop->Exit();
    frames(1);
    EXPECT_EQ(selected(), "Equip");
}

// Play held the selection before the shop opened, so "(none)" means the shop cleared it. The loop
// includes the inactive button, which must lose its pad navigation as well. After Exit the
// selection stays empty although Play is there to take it.
TEST_F(ShopScreen, OnTouchLeavesPadNavigationAndClosesWithNothingSelected) {
    openShop(false);
    EXPECT_EQ(selected(), "(none)");
    for (Button* b : {theShop->DefaultStartButton.get(), hidden, back}) {
        EXPECT_EQ(b->navigation, Selectable::Navigation::None) << b->gameObject().name();
    }
    EXPECT_EQ(eventSystem->firstSelected, nullptr);
    theShop->Exit();
    frames(1);
    EXPECT_EQ(selected(), "(none)");
    EXPECT_FALSE(loaded("Shop"));
}

// The selection is moved to Back first; otherwise Collect would still be selected from the start
// and the last check would prove nothing. The reward must reach both the static counter and the
// stored value, each going from 0 to 25.
TEST_F(ShopScreen, RewardAddsCreditsAndSelectsTheDefault) {
    openShop(true);
    eventSystem->setSelected(&back->gameObject());
    theShop->PurchaseSuccsess(25);
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 25);
    EXPECT_EQ(services::GameState::getInt("GAME_CREDITS"), 25);
    EXPECT_EQ(selected(), "Collect");
}

// ---- Paged screens.

class PagedScreen : public Overlays {
protected:
    // The index 2 is deliberately left over from elsewhere. With three pages it names the last
    // page, with two it is already past the end, and with none it has no page at all, so the
    // different page counts test how start deals with it.
    void openHelp(int pages, bool television = true, const std::vector<std::string>& menuButtons = {"Shop"}) {
        device(television);
        open(menuButtons, "Help", [&, pages](engine::Scene& s) {
            GameObject* root = s.createObject("HelpScreen");
            help = &root->addComponent<helpScreen>();
            help->sceneName = "Help";
            help->DefaultButton = &button(s, "Next", root);
            for (int i = 0; i < pages; ++i) help->Pages.push_back(s.createObject("Page" + std::to_string(i), &root->transform()));
            help->current = 2;   // a stale index from the level data: start shows the first page
        });
    }
    // One digit per page in list order, 1 for active: three pages with the middle one showing give
    // "010". A string with two ones, or none, exposes a page left on or a missing one.
    std::string shown() const {
        std::string out;
        for (GameObject* p : help->Pages) out += p->activeSelf() ? "1" : "0";
        return out;
    }
    helpScreen* help = nullptr;
};

TEST_F(PagedScreen, StartsOnTheFirstPageWithItsDefaultSelected) {
    openHelp(3);
    EXPECT_EQ(shown(), "100");
    EXPECT_EQ(help->current, 0);
    EXPECT_EQ(selected(), "Next");
}

// The menu's Shop button had the selection before the screen opened, so the empty selection is the
// screen's doing. Paging does not depend on the device: the first of two pages still shows.
TEST_F(PagedScreen, OnTouchSelectsNothingAndLeavesPadNavigation) {
    openHelp(2, false);
    EXPECT_EQ(selected(), "(none)");
    EXPECT_EQ(eventSystem->firstSelected, nullptr);
    EXPECT_EQ(help->DefaultButton->navigation, Selectable::Navigation::None);
    EXPECT_EQ(shown(), "10");
}

// Traced over three pages: the index goes from 0 back to 2, forward to 0, forward twice to 2 and
// forward once more to 0. Both ends are crossed, and the digits show that the page just left was
// switched off.
TEST_F(PagedScreen, PagesWrapBothWays) {
    openHelp(3);
    help->Previous();
    EXPECT_EQ(shown(), "001");
    EXPECT_EQ(help->current, 2);
    help->next();
    EXPECT_EQ(shown(), "100");
    help->next();
    help->next();
    EXPECT_EQ(shown(), "001");
    help->next();
    EXPECT_EQ(shown(), "100");
    EXPECT_EQ(help->current, 0);
}

// With an empty list there is no valid index to wrap to, so start, next and Previous must leave
// the index at the 2 it was loaded with. The empty log shows that none of them reported a problem,
// and the default button is selected all the same.
TEST_F(PagedScreen, WithoutPagesOnlySelectsItsDefault) {
    openHelp(0);
    EXPECT_EQ(selected(), "Next");
    EXPECT_EQ(help->current, 2);
    help->next();
    help->Previous();
    EXPECT_EQ(help->current, 2);
    EXPECT_EQ(logText(), "");
}

// Shop comes before Return in the first menu, so finding Return selected shows that the name
// decides and not the order of creation. Each round reopens the menu and the screen, which makes
// the cases independent of one another.
TEST_F(PagedScreen, ExitHandsTheSelectionToReturnBeforeShop) {
    struct Case {
        std::vector<std::string> menu;
        bool television;
        std::string expected;
    };
    const Case cases[] = {{{"Shop", "Return"}, true, "Return"},
                          {{"Shop"}, true, "Shop"},
                          {{"Shop", "Return"}, false, "Next"}};   // touch: the selection is left alone
    for (const Case& c : cases) {
        openHelp(2, c.television, c.menu);
        help->Exit();
        frames(1);
        // The expected name counts only on a television. For the touch case the comparison is with
        // "(none)", and the name merely labels a failure.
        EXPECT_EQ(selected(), c.television ? c.expected : "(none)") << c.expected;
        EXPECT_FALSE(loaded("Help"));
    }
}

// The settings are replaced before the screen opens, so the address is in place whenever the
// screen reads it. They are shared by the whole process, and tear-down puts the saved ones back.
TEST_F(PagedScreen, RateUsOpensTheStorePageAndStopsThePrompt) {
    services::DeploymentSettings settings;
    settings.storeUrl = "https://store.example/horde";
    services::Deployment::set(settings);
    openHelp(1);
    help->RateUs();
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://store.example/horde"});
    EXPECT_EQ(services::PreferenceStore::instance().getInt("hasRated"), 1);
}

// ---- Device and sign-in helpers.

class Helpers : public Overlays {
protected:
    /// A screen on top of an empty menu.
    void scene(bool television, const std::function<void(engine::Scene&)>& build) {
        // The device has to be set before the load, since the helpers' start code runs inside
        // open(). With no menu buttons nothing is selected beforehand, so a selection found later
        // comes from the helper under test.
        device(television);
        open({}, "Screen", build);
    }
};

// The hint for touch starts inactive and must be switched on exactly when the pad hint is switched
// off. The phone object is expected off in both rounds, because the rounds differ only in the UI
// mode.
TEST_F(Helpers, DeviceHelpersKeepTheirObjectOnlyWhereTheyBelong) {
    for (bool television : {true, false}) {
        GameObject *touchOnly = nullptr, *tvOnly = nullptr, *instead = nullptr, *ios = nullptr;
        scene(television, [&](engine::Scene& s) {
            touchOnly = s.createObject("Stick");
            touchOnly->addComponent<OnlyActiveIfTouch>();
            instead = s.createObject("TouchHint");
            instead->setActive(false);
            tvOnly = s.createObject("PadHint");
            tvOnly->addComponent<onlyActiveIfTV>().ActiveWhenThisIsInactive = instead;
            ios = s.createObject("Phone");
            ios->addComponent<onlyOnIOS>();
        });
        EXPECT_EQ(touchOnly->activeSelf(), !television);
        EXPECT_EQ(tvOnly->activeSelf(), television);
        EXPECT_EQ(instead->activeSelf(), !television);
        EXPECT_FALSE(ios->activeSelf());
    }
}

// No frame runs between switching the panel on and reading the selection, so the helper must
// select at the moment of activation and not in a later update. Moving to Other first makes the
// return to First visible.
TEST_F(Helpers, SetHightlightOnEachActivation) {
    Button* first = nullptr;
    Button* other = nullptr;
    GameObject* panel = nullptr;
    scene(true, [&](engine::Scene& s) {
        panel = s.createObject("Panel");
        first = &button(s, "First", panel);
        other = &button(s, "Other", panel);
        panel->addComponent<SetHightlight>().DefaultStartButton = first;
    });
    EXPECT_EQ(selected(), "First");
    eventSystem->setSelected(&other->gameObject());
    panel->setActive(false);
    panel->setActive(true);
    EXPECT_EQ(selected(), "First");
}

// The menu is already loaded when the overlay is built, which is why its event system can be found
// by name here. Making the button under it the first selection gives the helper something to
// clear, and its navigation shows that buttons below the event system are reached too.
TEST_F(Helpers, SetHightlightOnTouchClearsTheDispatcherAndItsButtons) {
    Button* under = nullptr;
    scene(false, [&](engine::Scene& s) {
        GameObject* events = GameObject::find("EventSystem");
        under = &s.createObject("UnderEvents", &events->transform())->addComponent<Button>();
        GameObject* panel = s.createObject("Panel");
        panel->addComponent<SetHightlight>().DefaultStartButton = &button(s, "First", panel);
        eventSystem->firstSelected = &under->gameObject();
    });
    EXPECT_EQ(eventSystem->firstSelected, nullptr);
    EXPECT_EQ(selected(), "(none)");
    EXPECT_EQ(under->navigation, Selectable::Navigation::None);
}

// Unlike the other selecting helpers, this one is expected to select its button on touch as well.
TEST_F(Helpers, DefaultSelectOnEveryDevice) {
    for (bool television : {true, false}) {
        scene(television, [&](engine::Scene& s) {
            GameObject* panel = s.createObject("Panel");
            panel->addComponent<defaultSelect>().DefaultButton = &button(s, "Default", panel);
        });
        EXPECT_EQ(selected(), "Default") << television;
    }
}

// Both objects are created active, so the first two checks show that the helper hid them for a
// signed-out player. The answer then flips twice with one frame after each, which requires the
// helper to ask again as frames run and not just once at the start.
TEST_F(Helpers, SignInShowsTheServiceButtonsWithinOneFrame) {
    SignIn service;
    services::GameService::set(&service);
    GameObject *board = nullptr, *achievements = nullptr;
    scene(true, [&](engine::Scene& s) {
        board = s.createObject("LeaderBoard");
        achievements = s.createObject("Achievements");
        auto& h = s.createObject("SignedIn")->addComponent<hideButtonIfNotSignedIn>();
        h.LeaderBoard = board;
        h.Achivements = achievements;
    });
    EXPECT_FALSE(board->activeSelf());
    EXPECT_FALSE(achievements->activeSelf());
    service.signedIn = true;
    frames(1);
    EXPECT_TRUE(board->activeSelf());
    EXPECT_TRUE(achievements->activeSelf());
    service.signedIn = false;
    frames(1);
    EXPECT_FALSE(board->activeSelf());
}

// The null entry in the list to hide must be passed over without stopping the swap. Both calls act
// at once, as no frame runs in between, and the second restores exactly the state before the
// first.
TEST_F(Helpers, FadeOutObjectsSwapsTheGroups) {
    fadeOutObjects* fade = nullptr;
    GameObject *a = nullptr, *b = nullptr;
    scene(true, [&](engine::Scene& s) {
        a = s.createObject("A");
        b = s.createObject("B");
        b->setActive(false);
        fade = &s.createObject("Fade")->addComponent<fadeOutObjects>();
        fade->ObjectsToHide = {a, nullptr};
        fade->ObjectsToShow = {b};
    });
    fade->HideObjects();
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    fade->ShowObjects();
    EXPECT_TRUE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
}

// Before the key is stored the text reads "0". A later store is picked up by the next Refresh, and
// a negative value keeps its sign.
TEST_F(Helpers, RefreshBalanceShowsTheStoredBalance) {
    RefreshBalance* refresh = nullptr;
    engine::Text* text = nullptr;
    scene(true, [&](engine::Scene& s) {
        GameObject* o = s.createObject("Balance");
        text = &o->addComponent<engine::Text>();
        refresh = &o->addComponent<RefreshBalance>();
    });
    refresh->Refresh();
    EXPECT_EQ(text->text, "0");
    services::GameState::setInt("game1_balance", -42);
    refresh->Refresh();
    EXPECT_EQ(text->text, "-42");
}

// ---- Combining meshes.

class Combine : public Helpers {
protected:
    // The materials are held through unique_ptr, so a reference returned earlier stays valid when
    // the vector grows. The fixture keeps them because the renderers hold plain pointers to them.
    engine::Material& material(const std::string& name) {
        materials.push_back(std::make_unique<engine::Material>());
        materials.back()->setName(name);
        return *materials.back();
    }
    // The position is relative to the parent. All parts share the one cube, so the expected vertex
    // and triangle counts are simple multiples of its own.
    engine::MeshRenderer& part(engine::Scene& s, GameObject* parent, const std::string& name, glm::vec3 at,
                               std::vector<engine::Material*> mats) {
        GameObject* o = s.createObject(name, &parent->transform());
        o->transform().setLocalPosition(at);
        o->addComponent<engine::MeshFilter>().mesh = cube.get();
        auto& r = o->addComponent<engine::MeshRenderer>();
        r.materials = std::move(mats);
        return r;
    }
    // Looks at direct children only and keeps their order, so the tests can tie the first result
    // to the first material.
    std::vector<GameObject*> combined(GameObject& root) {
        std::vector<GameObject*> out;
        for (std::size_t i = 0; i < root.transform().childCount(); ++i) {
            GameObject& c = root.transform().child(i)->gameObject();
            if (c.name() == "Combined mesh") out.push_back(&c);
        }
        return out;
    }
    std::unique_ptr<engine::Mesh> cube = engine::Mesh::box();
    std::vector<std::unique_ptr<engine::Material>> materials;
};

// The combining component is added last, when its parts already exist. Three parts with two
// materials must give two meshes, and the renderers that were merged must be off or their boxes
// would be drawn twice.
TEST_F(Combine, OneMeshPerMaterialInTheObjectsSpace) {
    GameObject* root = nullptr;
    engine::MeshRenderer *a = nullptr, *b = nullptr, *c = nullptr;
    scene(true, [&](engine::Scene& s) {
        root = s.createObject("Set");
        // The offset tells local from world space. The stone boxes have their centres at 1 and -1
        // and reach half a unit further, giving -1.5 to 1.5; measured in the world the same boxes
        // would span 8.5 to 11.5.
        root->transform().setLocalPosition({10, 0, 0});
        engine::Material& stone = material("Stone");
        engine::Material& wood = material("Wood");
        a = &part(s, root, "A", {1, 0, 0}, {&stone});
        b = &part(s, root, "B", {-1, 0, 0}, {&stone});
        c = &part(s, root, "C", {0, 2, 0}, {&wood});
        root->addComponent<CombineChildren>();
    });
    const std::vector<GameObject*> made = combined(*root);
    ASSERT_EQ(made.size(), 2u);
    for (engine::MeshRenderer* r : {a, b, c}) EXPECT_FALSE(r->enabled()) << r->gameObject().name();
    engine::Mesh* stone = made[0]->getComponent<engine::MeshFilter>()->mesh;
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(made[0]->getComponent<engine::MeshRenderer>()->material()->name(), "Stone");
    EXPECT_EQ(made[1]->getComponent<engine::MeshRenderer>()->material()->name(), "Wood");
    EXPECT_EQ(stone->vertexCount(), 2 * cube->vertexCount());
    EXPECT_EQ(stone->triangleCount(), 2 * cube->triangleCount());
    // The parts stand where they stood, seen from the combining object: x from -1.5 to 1.5.
    EXPECT_FLOAT_EQ(stone->bounds().min.x, -1.5f);
    EXPECT_FLOAT_EQ(stone->bounds().max.x, 1.5f);
    EXPECT_EQ(made[0]->transform().localPosition(), glm::vec3(0.0f));
    EXPECT_EQ(made[0]->transform().localScale(), glm::vec3(1.0f));
}

// The two materials of the one sign still produce two combined objects, but with no vertices in
// them, so the sign's own renderer has to stay on to be seen. The part without materials adds no
// third object and also stays on.
TEST_F(Combine, AMultiMaterialRendererKeepsDrawingAndItsMaterialGetsAnEmptyMesh) {
    GameObject* root = nullptr;
    engine::MeshRenderer* multi = nullptr;
    engine::MeshRenderer* none = nullptr;
    scene(true, [&](engine::Scene& s) {
        root = s.createObject("Set");
        multi = &part(s, root, "Sign", {0, 0, 0}, {&material("Paint"), &material("Metal")});
        none = &part(s, root, "Bare", {0, 0, 0}, {});
        root->addComponent<CombineChildren>();
    });
    const std::vector<GameObject*> made = combined(*root);
    ASSERT_EQ(made.size(), 2u);
    for (GameObject* m : made) EXPECT_EQ(m->getComponent<engine::MeshFilter>()->mesh->vertexCount(), 0u);
    EXPECT_TRUE(multi->enabled());
    EXPECT_TRUE(none->enabled());
    EXPECT_EQ(multi->materials.size(), 2u);
}

}  // namespace
