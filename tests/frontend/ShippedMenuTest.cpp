// The menu as it ships (content/scenes/Menu.json), played through its controls the way a player with a
// pad or a keyboard plays it: arrows move the selection, Enter submits.
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "level/GameContent.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/data/AssetRegistry.h"
#include "engine/input/Device.h"
#include "engine/input/Input.h"
#include "engine/platform/UrlOpener.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelLibrary.h"
#include "engine/render/ModelRig.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frontend/GameController.h"
#include "frontend/_GLOBAL.h"
#include "services/Deployment.h"
#include "services/GameState.h"
#include "services/PlayerSettings.h"
#include "services/PreferenceStore.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UrlRecorder.h"

using namespace engine;
using services::GameState;

namespace {

// Every frame in this file advances by this one step, so loop counts are durations: 30 frames are
// half a second and 600 frames are ten.
constexpr float kFrame = 1.0f / 60.0f;
// Names of the buttons under "SettingButtons" that change a player's setting.
// EveryButtonIsBoundToAnOperationOfTheMenu expects these to call PlayerSettingsPanel and the other
// buttons beside them to call GameController, so a new setting needs its button's name here.
const std::set<std::string> kSettings = {"Volume", "FullScreen", "ScreenShake", "Flashes", "Palette"};

using Recorder = testsupport::UrlRecorder;

// Each test gets its own data folder, recorder and engine. The menu pointer is filled by start()
// and belongs to the loaded scene, so it must not be used once a test has moved on to a level.
class ShippedMenu : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder becomes the data home before the content is installed and before a test
        // stores anything, so unlocks and settings from one test do not reach the next.
        home.asDataHome();
        UrlOpener::set(&recorder);
        // These two are static and outlive the fixture; without the reset a test would begin with
        // the credits or hair left by the one before it.
        _GLOBAL::GAME_CREDITS = 0;
        _GLOBAL::HAIR = nullptr;
        e.log().setEcho(false);
        std::string error;
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, though TearDown still
        // runs.
        ASSERT_TRUE(installGameContent(e, error)) << error;
    }
    void TearDown() override {
        // The opener holds the address of a fixture member, so it is cleared before the recorder
        // is destroyed with the fixture.
        UrlOpener::set(nullptr);
    }

    /// Loads the menu alone and runs its first frame. (The game starts on the account screen, which
    /// brings the menu up under itself: tests/account plays that start.)
    void start(int credits = 0) {
        // The credits go into the store before the scene loads because the menu has to start with
        // them: start(15) can then buy the arena priced 15 and end at 0.
        GameState::setInt("GAME_CREDITS", credits);
        AsyncOperation op = e.scenes().loadScene("Menu");
        ASSERT_TRUE(op.ok()) << op.error();
        e.frame(kFrame);
        GameObject* root = GameObject::find("GameController");
        // ASSERT macros return from the function they stand in, which is why start() returns void.
        // The check also has to come before root is dereferenced.
        ASSERT_NE(root, nullptr);
        menu = root->getComponent<GameController>();
        ASSERT_NE(menu, nullptr);
    }
    // Press and release both happen before the single frame, so one call is exactly one selection
    // step or one submit and no key is left held for the next call.
    void tap(int key) {
        Input::get().pressKey(key);
        Input::get().releaseKey(key);
        e.frame(kFrame);
    }
    // A missing event system and an empty selection both give "(none)", so a comparison fails with
    // a readable name instead of dereferencing null.
    std::string selected() {
        GameObject* s = EventSystem::current() ? EventSystem::current()->currentSelected() : nullptr;
        return s ? s->name() : std::string("(none)");
    }
    /// Arrows until the named control holds the selection [at most 8 steps]; false when it never does.
    bool reach(const std::string& name, int key) {
        // The selection is tested before each tap, so a control that is already selected costs no
        // key press. After the eighth tap the return line looks once more.
        for (int i = 0; i < 8 && selected() != name; ++i) tap(key);
        return selected() == name;
    }

    // Members are destroyed in reverse order: the engine goes first, while the recorder and the
    // folder still exist.
    testsupport::TempFolder home{"menu-shipped"};
    Recorder recorder;
    Engine e;
    GameController* menu = nullptr;
};

TEST_F(ShippedMenu, FollowsTheAccountScreenAndCarriesItsListsAndPrices) {
    start();
    EXPECT_EQ(e.scenes().buildList().at(0), "Account");
    EXPECT_EQ(e.scenes().buildList().at(1), "Menu");
    EXPECT_EQ(e.scenes().activeScene()->name(), "Menu");
    EXPECT_EQ(menu->MaxLevel, 8);
    // The lists are parallel: entry i of a cost list prices entry i of its item list. The size is
    // asserted, not just expected, because the next lines index into it.
    ASSERT_EQ(menu->LevelCost.size(), 8u);
    EXPECT_EQ(menu->LevelCost[0], 0);
    // The comparison is strict, so equal neighbours fail too. Starting from the free entry 0, this
    // also proves that every later arena has a price above zero.
    for (std::size_t i = 1; i < menu->LevelCost.size(); ++i) {
        EXPECT_GT(menu->LevelCost[i], menu->LevelCost[i - 1]) << "each arena costs more than the one before";
    }
    ASSERT_GE(menu->CharacterCostumes.size(), 6u);
    ASSERT_GE(menu->Hairs.size(), 6u);
    EXPECT_EQ(menu->CharacterCostumesCost.size(), menu->CharacterCostumes.size());
    EXPECT_EQ(menu->HairsCost.size(), menu->Hairs.size());
    EXPECT_EQ(menu->CharacterCostumesCost[0], 0);
    EXPECT_EQ(menu->HairsCost[0], 0);
    for (std::size_t i = 1; i < menu->CharacterCostumesCost.size(); ++i) EXPECT_GT(menu->CharacterCostumesCost[i], 0);
    for (std::size_t i = 1; i < menu->HairsCost.size(); ++i) EXPECT_GT(menu->HairsCost[i], 0);
    // A set keeps one copy of each pointer, so the sizes agree only when no entry repeats. It
    // compares objects, not pictures: two separate textures with the same pixels count as
    // different.
    EXPECT_EQ(std::set<Texture*>(menu->CharacterCostumes.begin(), menu->CharacterCostumes.end()).size(),
              menu->CharacterCostumes.size()) << "every costume its own texture";
    EXPECT_EQ(std::set<Mesh*>(menu->Hairs.begin(), menu->Hairs.end()).size(), menu->Hairs.size());
    for (Mesh* m : menu->Hairs) {
        std::string why;
        // The null test comes first in the condition and again in the message, so a missing mesh
        // is reported as "null" and does not crash the test.
        EXPECT_TRUE(m && m->triangleCount() > 0 && m->validate(why)) << (m ? m->name() + " " + why : "null");
    }
    EXPECT_FALSE(menu->MerchUrl.empty()) << "the deployment's address";
    EXPECT_EQ(menu->MerchUrl, services::Deployment::get().merchUrl);
    EXPECT_EQ(menu->LevelNames.size(), menu->LevelCost.size());
}

// Walks the whole hierarchy from the scene's roots with an explicit stack instead of looking
// buttons up by name, so a newly added button is checked without touching the test. The check is
// on the component a binding names, not on its method or argument.
TEST_F(ShippedMenu, EveryButtonIsBoundToAnOperationOfTheMenu) {
    start();
    int buttons = 0;
    std::vector<GameObject*> stack;
    Scene* scene = e.scenes().activeScene();
    for (std::size_t i = 0; i < scene->rootCount(); ++i) stack.push_back(scene->root(i));
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        for (std::size_t i = 0; i < o->transform().childCount(); ++i) stack.push_back(&o->transform().child(i)->gameObject());
        Button* b = o->getComponent<Button>();
        if (!b) continue;
        ++buttons;
        // Exactly one binding is required, and it is asserted because bindings[0] is read below.
        ASSERT_EQ(b->onClick.bindings.size(), 1u) << o->path();
        // The daily reward panel's button is the one that collects through the panel itself, and the
        // player's settings change through theirs.
        const std::string parent = o->transform().parent() ? o->transform().parent()->gameObject().name() : "";
        const bool reward = parent == "FreeReward";
        // Both conditions must hold: a button under "SettingButtons" whose name is not in
        // kSettings is still expected to call GameController. A root object has an empty parent
        // name and so falls to GameController as well.
        const bool setting = parent == "SettingButtons" && kSettings.count(o->name()) > 0;
        EXPECT_EQ(b->onClick.bindings[0].component,
                  reward ? "hourlyFreeCredits" : setting ? "PlayerSettingsPanel" : "GameController") << o->path();
    }
    // Guards against a walk that finds nothing and would pass without checking a button. It is a
    // lower bound, so adding buttons does not break it.
    EXPECT_GE(buttons, 25);
}

TEST_F(ShippedMenu, ThePlayersSettingsAreShownChangedByPadAndMouseAndStored) {
    start();
    ASSERT_TRUE(reach("Settings", Key::DownArrow));
    tap(Key::Return);
    auto label = [](const char* button) {
        GameObject* o = GameObject::find(button);
        Text* t = o && o->transform().childCount() ? o->transform().child(0)->gameObject().getComponent<Text>() : nullptr;
        return t ? t->text : std::string("(no label)");
    };
    // Nothing has been stored in this test's folder yet, so these labels show the values a new
    // player starts with.
    EXPECT_EQ(label("Volume"), "Volume: 100%");
    EXPECT_EQ(label("FullScreen"), "Full screen: Off");
    EXPECT_EQ(label("ScreenShake"), "Screen shake: On");
    EXPECT_EQ(label("Flashes"), "Flashes: On");
    EXPECT_EQ(label("Palette"), "Colour-blind colours: Off");

    // The pad (or the keyboard's arrows) walks over from the first column and presses.
    ASSERT_TRUE(reach("Volume", Key::RightArrow)) << "from " << selected();
    // Two presses take the volume from 100 to 60, the number expected in the label, the loaded
    // settings and the store.
    tap(Key::Return);
    tap(Key::Return);
    EXPECT_EQ(label("Volume"), "Volume: 60%");
    ASSERT_TRUE(reach("Flashes", Key::DownArrow));
    tap(Key::Return);
    EXPECT_EQ(label("Flashes"), "Flashes: Off");
    // The mouse clicks the others.
    for (const char* name : {"FullScreen", "ScreenShake", "Palette"}) GameObject::find(name)->getComponent<Button>()->click();
    e.frame(kFrame);

    // All five fields end up different from what the labels showed at first. A setting that was
    // not saved would load with its starting value and fail the comparison of the whole struct.
    services::PlayerSettings expected;
    expected.volume = 60;
    expected.flashes = false;
    expected.fullScreen = true;
    expected.screenShake = false;
    expected.safePalette = true;
    EXPECT_EQ(services::PlayerSettings::load(), expected);
    services::PreferenceStore& store = services::PreferenceStore::instance();
    // The raw keys are checked besides load(), because save and load could agree on a renamed key
    // while settings already stored under the old one were lost. Booleans are kept as 0 and 1.
    EXPECT_EQ(store.getInt("SettingVolume"), 60);
    EXPECT_EQ(store.getInt("SettingFlashes"), 0);
    EXPECT_EQ(store.getInt("SettingSafePalette"), 1);
    EXPECT_EQ(label("FullScreen"), "Full screen: On");
    EXPECT_EQ(label("ScreenShake"), "Screen shake: Off");
    EXPECT_EQ(label("Palette"), "Colour-blind colours: On");
}

TEST_F(ShippedMenu, ThePadBuysAnArenaAndTheChoiceShowsItsPriceBox) {
    // 15 is exactly the price of arena 1, so the purchase is tested at its limit: having just
    // enough must succeed and leave 0.
    start(15);
    EXPECT_EQ(selected(), "Play");
    tap(Key::Return);
    EXPECT_EQ(selected(), "Start");
    ASSERT_TRUE(reach("Arena", Key::DownArrow));
    tap(Key::Return);
    EXPECT_EQ(selected(), "Choose");
    // The text sits inside the box, so the box is reached as its parent. It is the box that is
    // shown or hidden, for a locked or an unlocked arena.
    GameObject* priceBox = &menu->CurrentLevelCost->transform().parent()->gameObject();
    EXPECT_FALSE(priceBox->activeSelf()) << "the first arena is free";
    ASSERT_TRUE(reach("Next", Key::RightArrow));
    tap(Key::Return);
    EXPECT_EQ(menu->CurrentLevel, 1);
    EXPECT_TRUE(priceBox->activeSelf());
    EXPECT_EQ(menu->CurrentLevelCost->text, "15");
    e.frame(kFrame);
    ASSERT_NE(menu->LevelTitle, nullptr);
    EXPECT_EQ(menu->LevelTitle->text, menu->LevelNames.at(1)) << "the title follows the browsed arena";
    ASSERT_TRUE(reach("Choose", Key::LeftArrow));
    // One press on "Choose" does both jobs for a locked arena: it pays and unlocks, then makes the
    // arena the selected one. The key's presence in the store is what marks the unlock.
    tap(Key::Return);
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 0);
    EXPECT_TRUE(GameState::hasKey("Level1"));
    EXPECT_FALSE(priceBox->activeSelf());
    EXPECT_EQ(menu->SelectedLevel, 1);
}

TEST_F(ShippedMenu, ABoughtCostumeAndHairAreWornByThePlayerOfTheLevel) {
    start(100);
    // Prices are read from the menu and not written out, so new prices keep the test valid as long
    // as 100 credits cover both items.
    const int costumePrice = menu->CharacterCostumesCost[1], hairPrice = menu->HairsCost[1];
    tap(Key::Return);                                  // Play
    ASSERT_TRUE(reach("Character", Key::DownArrow));
    tap(Key::Return);
    EXPECT_EQ(selected(), "NextCostume");
    tap(Key::Return);                                  // costume 1, locked
    ASSERT_TRUE(reach("BuyCostume", Key::LeftArrow));
    tap(Key::Return);
    ASSERT_TRUE(reach("NextHair", Key::DownArrow));
    tap(Key::Return);                                  // hair 1, locked
    ASSERT_TRUE(reach("BuyHair", Key::LeftArrow));
    tap(Key::Return);
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 100 - costumePrice - hairPrice);
    ASSERT_TRUE(reach("Back", Key::DownArrow));
    tap(Key::Return);                                  // the character commit
    EXPECT_EQ(selected(), "Start");
    // These pointers are copied now because the menu goes away with its scene when "Start" loads
    // the level, and they are compared after that.
    Texture* costume = menu->CharacterCostumes[1];
    Mesh* hair = menu->Hairs[1];
    Material* shared = menu->CharacterMaterial;
    tap(Key::Return);                                  // Start: Level1, the menu gone
    e.frame(kFrame);
    ASSERT_EQ(e.scenes().activeScene()->name(), "Level1");
    GameObject* player = GameObject::find("Character");
    ASSERT_NE(player, nullptr);
    Transform* body = player->transform().find("Body");
    Transform* playerHair = player->transform().find("Body/Hair");
    ASSERT_TRUE(body && playerHair);
    // The body's model dresses its torso in the costume material the menu shares.
    auto* rig = body->gameObject().getComponent<ModelRig>();
    ASSERT_NE(rig, nullptr);
    const Model* model = rig->model();
    ASSERT_NE(model, nullptr);
    // jointPart gives the index in parts of the piece that belongs to a joint. A negative value
    // means the model has none, so it is checked before it is used as an index.
    const int torso = model->jointPart[static_cast<std::size_t>(ModelJoint::Torso)];
    ASSERT_GE(torso, 0);
    Material* worn = model->parts[static_cast<std::size_t>(torso)].material;
    ASSERT_NE(worn, nullptr);
    // This compares addresses, not contents: because menu and level use the same material object,
    // a costume set on it in the menu is already on the player here.
    EXPECT_EQ(worn, shared) << "the player shares the menu's costume material";
    EXPECT_EQ(worn->mainTexture, costume);
    EXPECT_EQ(playerHair->gameObject().getComponent<MeshFilter>()->mesh, hair);
    EXPECT_EQ(GameState::getInt("CurrentCostume"), 1);
    EXPECT_EQ(GameState::getInt("CurrentHair"), 1);
}

TEST_F(ShippedMenu, TheMenusCharacterIsThePlayersModelInTheBrowsedCostumeAndHair) {
    // The worn items are stored before start() so that the menu finds them. "CurrentCostume" holds
    // an index, while for "Costume2" the key's presence counts as the unlock and its value 0 means
    // nothing more.
    GameState::setInt("CurrentCostume", 2);
    GameState::setInt("Costume2", 0);
    GameState::setInt("CurrentHair", 3);
    GameState::setInt("Hair3", 0);
    start(100);
    GameObject* character = GameObject::find("MenuCharacter");
    ASSERT_NE(character, nullptr);
    ASSERT_EQ(menu->Character.get(), character);
    Transform* body = character->transform().find("Body");
    ASSERT_NE(body, nullptr);
    auto* rig = body->gameObject().getComponent<ModelRig>();
    ASSERT_NE(rig, nullptr);
    std::string error;
    const Model* player = ModelLibrary::of(e).find("Player", error);
    ASSERT_NE(player, nullptr) << error;
    EXPECT_EQ(rig->model(), player) << "the model the levels' player wears";
    // Nothing else under the character draws: the hair is drawn by the rig, on its head.
    std::vector<Transform*> stack{&character->transform()};
    // The walk starts at the character itself and takes in every descendant. A MeshRenderer may be
    // present, but it has to be disabled.
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        for (std::size_t i = 0; i < t->childCount(); ++i) stack.push_back(t->child(i));
        const auto* mr = t->gameObject().getComponent<MeshRenderer>();
        EXPECT_FALSE(mr && mr->enabled()) << t->gameObject().path() << " draws beside the model";
    }
    // Reads the texture from the library's model at each call, so the same lambda follows the
    // costume while the test browses.
    auto wornTexture = [&] {
        const int torso = player->jointPart[static_cast<std::size_t>(ModelJoint::Torso)];
        return torso < 0 ? nullptr : player->parts[static_cast<std::size_t>(torso)].material->mainTexture;
    };
    // A part with a non-empty meshOf borrows its mesh from the object at that path below "Body".
    // The first such part must borrow from the menu's own Hair object; any other outcome returns
    // null and fails the comparison.
    auto wornHair = [&]() -> Mesh* {
        for (const Model::Part& part : player->parts) {
            if (part.meshOf.empty()) continue;
            Transform* lender = body->find(part.meshOf);
            if (!lender || &lender->gameObject() != menu->Hair.get()) return nullptr;
            return lender->gameObject().getComponent<MeshFilter>()->mesh;
        }
        return nullptr;
    };
    EXPECT_EQ(wornTexture(), menu->CharacterCostumes[2]) << "the stored costume";
    EXPECT_EQ(wornHair(), menu->Hairs[3]) << "the stored hair, on the part the model lends it to";
    ASSERT_NE(rig->animator(), nullptr);
    EXPECT_EQ(rig->animator(), character->getComponent<Animator>());
    EXPECT_EQ(rig->animator()->currentStateName(), "Idle");

    // Browsing shows each item at once, locked or not; leaving the panel puts back the worn ones.
    tap(Key::Return);                                  // Play
    ASSERT_TRUE(reach("Character", Key::DownArrow));
    tap(Key::Return);
    ASSERT_EQ(selected(), "NextCostume");
    // Browsing goes on from the worn items: costume 2 leads to 3 and hair 3 to 4. Neither is
    // unlocked in the store, yet both must show.
    tap(Key::Return);
    EXPECT_EQ(wornTexture(), menu->CharacterCostumes[3]);
    ASSERT_TRUE(reach("NextHair", Key::DownArrow));
    tap(Key::Return);
    EXPECT_EQ(wornHair(), menu->Hairs[4]);
    ASSERT_TRUE(reach("Back", Key::DownArrow));
    tap(Key::Return);
    EXPECT_EQ(wornTexture(), menu->CharacterCostumes[2]);
    EXPECT_EQ(wornHair(), menu->Hairs[3]);

    // The character runs with the turning carousel and stands again when it stops.
    menu->NextLevel();
    // A few frames let the animator notice the turning and change state before its name is read.
    for (int i = 0; i < 3; ++i) e.frame(kFrame);
    EXPECT_EQ(rig->animator()->currentStateName(), "Run");
    // Stops as soon as the carousel does, with ten seconds as the limit. The assert after it tells
    // a carousel that never stops from a wrong animation.
    for (int i = 0; i < 600 && menu->rotating; ++i) e.frame(kFrame);
    ASSERT_FALSE(menu->rotating);
    for (int i = 0; i < 30; ++i) e.frame(kFrame);
    EXPECT_EQ(rig->animator()->currentStateName(), "Idle");
}

TEST_F(ShippedMenu, TheSoundButtonTogglesItsIconAndTheMerchButtonOpensTheDeploymentsPage) {
    start();
    ASSERT_TRUE(reach("Merch", Key::DownArrow));
    tap(Key::Return);
    // ElementsAre requires exactly one recorded address, so a press that opened the page twice
    // would fail too.
    EXPECT_THAT(recorder.opened, ::testing::ElementsAre(services::Deployment::get().merchUrl));
    ASSERT_TRUE(reach("Settings", Key::UpArrow));
    tap(Key::Return);
    EXPECT_EQ(selected(), "Sound");
    Sprite* on = menu->AudioButton->sprite;
    tap(Key::Return);
    EXPECT_NE(menu->AudioButton->sprite, on);
    EXPECT_EQ(menu->AudioButton->sprite, menu->UnMuteButton);
}

// Runs the same menu with the device named as a television box. The device is reached through a
// global accessor, so TearDown has to undo every change for the tests that follow.
class TelevisionMenu : public ShippedMenu {
protected:
    void SetUp() override {
        ShippedMenu::SetUp();
        Device::get().setModelName("ATF set-top box");
        // The television test is reset after the new name is set, so that an answer reached under
        // the earlier name is not kept. TearDown resets it again for the same reason.
        Device::get().resetTelevisionTest();
    }
    void TearDown() override {
        Device::get().setModelName("PC");
        Device::get().setUiMode(UiMode::Normal);
        Device::get().resetTelevisionTest();
        ShippedMenu::TearDown();
    }
    /// The pad's stick pushed for one frame and let go for the next: one navigation step.
    void push(const char* axis, float value) {
        // The frame at zero matters: it ends the push, so that two calls in a row are two separate
        // steps and not one held stick.
        Input::get().setAxis(axis, value, AxisSource::Pad);
        e.frame(kFrame);
        Input::get().setAxis(axis, 0.0f, AxisSource::Pad);
        e.frame(kFrame);
    }
};

TEST_F(TelevisionMenu, APadAloneReachesTheArenaPanelAndBrowses) {
    start();
    EXPECT_EQ(selected(), "Play");
    tap(Key::JoystickButton0);
    EXPECT_EQ(selected(), "Start");
    push("Vertical", -1.0f);
    EXPECT_EQ(selected(), "Arena");
    tap(Key::JoystickButton0);
    EXPECT_EQ(selected(), "Choose");
    push("Horizontal", 1.0f);
    EXPECT_EQ(selected(), "Next");
    tap(Key::JoystickButton0);
    EXPECT_EQ(menu->CurrentLevel, 1);
    // Two steps are needed from "Next": "Back" is reached only with the second.
    push("Vertical", -1.0f);
    push("Vertical", -1.0f);
    EXPECT_EQ(selected(), "Back");
    tap(Key::JoystickButton0);
    EXPECT_EQ(selected(), "Start");
    EXPECT_EQ(menu->CurrentLevel, 0) << "a locked arena left unbought gives way to the chosen one";
}

}  // namespace
