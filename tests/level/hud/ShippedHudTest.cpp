// The HUD and the game-over screen as the first arena ships them: the two prefabs copied into Level1, the
// weapon buttons bound (by the scene) to the gun and the character, and the screen's buttons to the
// screen; driven the way a player drives them, by keys, the pad's submit and pointers on the canvas.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/anim/AnimTypes.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/DataTypes.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Device.h"
#include "engine/input/Input.h"
#include "engine/nav/NavTypes.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiInputModule.h"
#include "engine/ui/UiTypes.h"
#include "frontend/FrontendTypes.h"
#include "level/hud/ButtonController.h"
#include "level/hud/GameOverScreen.h"
#include "level/LevelTypes.h"
#include "level/player/MainCharacterController.h"
#include "level/weapons/gunScript.h"
#include "services/PreferenceStore.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class ShippedHud : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TypeRegistry& r = TypeRegistry::global();
        registerDataTypes(r);
        registerPhysicsTypes(r);
        registerNavTypes(r);
        registerAnimTypes(r);
        registerAudioTypes(r);
        registerRenderTypes(r);
        registerUiTypes(r);
        registerLevelTypes(r);
        registerFrontendTypes(r);   // the menu button loads the shipped menu
    }
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "hud-shipped-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home = pattern;
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        services::PreferenceStore::reset(home / "preferences.sqlite3");
        e.log().setEcho(false);
        Device::get().setModelName("PC");
        Device::get().setUiMode(UiMode::Normal);
        Device::get().resetTelevisionTest();
        SceneLoader::install(e);
        std::string error;
        ASSERT_TRUE(loadAnimatorControllers(e.assets(), e.assets().contentRoot() / "animators", error)) << error;
        AsyncOperation op = e.scenes().loadScene("Level1");
        ASSERT_TRUE(op.ok()) << op.error();
        e.frame(kFrame);
        hudObject = GameObject::find("HUD");
        ASSERT_NE(hudObject, nullptr);
        hud = hudObject->getComponent<ButtonController>();
        ASSERT_NE(hud, nullptr);
        gun = GameObject::find("BulletSpawn")->getComponent<gunScript>();
        character = GameObject::find("Character");
        screenObject = hud->GameOverScreenObject;
        ASSERT_NE(screenObject, nullptr);
        screen = screenObject->getComponent<GameOverScreen>();
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override {
        services::PreferenceStore::reset();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }

    /// A finger down and up on the middle of a control, and the frame that runs its click.
    void touch(GameObject& control) {
        const glm::vec2 at = control.getComponent<RectTransform>()->canvasRect().center();
        UiInputModule* module = UiInputModule::current();
        ASSERT_NE(module, nullptr);
        module->pointerDown(0, at);
        module->pointerUp(0, at);
        e.frame(kFrame);
    }
    void tap(int key) {
        Input::get().pressKey(key);
        Input::get().releaseKey(key);
        e.frame(kFrame);
    }
    GameObject& child(GameObject& o, const std::string& path) {
        GameObject* at = &o;
        std::size_t start = 0;
        while (start <= path.size()) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            const std::string step = path.substr(start, end - start);
            GameObject* next = nullptr;
            for (std::size_t i = 0; i < at->transform().childCount() && !next; ++i) {
                GameObject& c = at->transform().child(i)->gameObject();
                if (c.name() == step) next = &c;
            }
            if (!next) throw std::runtime_error(o.name() + " has no " + path);
            at = next;
            start = end + 1;
        }
        return *at;
    }

    std::filesystem::path home;
    Engine e;
    GameObject* hudObject = nullptr;
    ButtonController* hud = nullptr;
    gunScript* gun = nullptr;
    GameObject* character = nullptr;
    GameObject* screenObject = nullptr;
    GameOverScreen* screen = nullptr;
};

TEST_F(ShippedHud, TheHudLinksItselfAndTheScreenWaitsHidden) {
    EXPECT_EQ(gun->AmmoDisplay, hudObject);
    ASSERT_EQ(hud->GunButtons.size(), 7u);
    const char* order[] = {"Pistol", "Uzi", "ShotGun", "Barrel", "Shield", "Mine", "RocketLauncher"};
    for (std::size_t i = 0; i < 7; ++i) {
        ASSERT_NE(hud->GunButtons[i], nullptr);
        EXPECT_EQ(hud->GunButtons[i]->name(), order[i]);
        EXPECT_EQ(hud->GunButtons[i]->transform().parent()->gameObject().name(), "UniUI");
    }
    ASSERT_NE(hud->GranadeButtons, nullptr);
    EXPECT_EQ(child(*hud->GranadeButtons, "Count").getComponent<Text>()->text, std::to_string(gun->Ammo_Granade));
    EXPECT_EQ(EventSystem::current()->currentSelected(), hud->GunButtons[0]);
    EXPECT_FALSE(screenObject->activeSelf());
    EXPECT_EQ(Time::get().timeScale(), 1.0f);
    EXPECT_TRUE(GameObject::find("MobileSingleStickControl") != nullptr);
    EXPECT_TRUE(GameObject::find("UniUI") != nullptr);
}

TEST_F(ShippedHud, TouchingAWeaponButtonChangesTheGunAndTheCharactersWeapon) {
    auto* animator = character->getComponent<Animator>();
    gun->Ammo_Shotgun = 5;
    hud->AmmoCountUpdate();
    touch(*hud->GunButtons[2]);
    EXPECT_EQ(gun->weaponType, "ShotGun");
    EXPECT_EQ(animator->getInteger("Weapon"), 2);
    touch(*hud->GunButtons[4]);   // no barriers: the button is off
    EXPECT_EQ(gun->weaponType, "ShotGun");
    ASSERT_GT(gun->Ammo_Granade, 0);
    touch(*hud->GranadeButtons);
    EXPECT_EQ(gun->weaponType, "Granade");
    touch(*hud->GunButtons[0]);
    EXPECT_EQ(gun->weaponType, "Pistol");
    EXPECT_EQ(animator->getInteger("Weapon"), 0);
}

TEST_F(ShippedHud, EscapePausesAndEnterOnTheSelectedResumeButtonResumes) {
    tap(Key::Escape);
    ASSERT_TRUE(screenObject->activeSelf());
    EXPECT_EQ(screen->Title->text, "Pause");
    EXPECT_EQ(screen->RestartAndResumeText->text, "Resume");
    EXPECT_EQ(Time::get().timeScale(), 0.0f);
    EXPECT_EQ(GameObject::find("UniUI"), nullptr);
    EXPECT_EQ(GameObject::find("MobileSingleStickControl"), nullptr);
    EXPECT_EQ(EventSystem::current()->currentSelected(), screen->DefaultButton);
    e.frame(kFrame);
    tap(Key::Return);
    EXPECT_FALSE(screenObject->activeSelf());
    EXPECT_EQ(Time::get().timeScale(), 1.0f);
    EXPECT_NE(GameObject::find("UniUI"), nullptr);
    EXPECT_NE(GameObject::find("MobileSingleStickControl"), nullptr);
}

TEST_F(ShippedHud, ThePauseButtonOpensTheScreenAndItsMenuButtonLoadsTheMenu) {
    touch(child(*hudObject, "UniUI/Pause"));
    ASSERT_TRUE(screenObject->activeSelf());
    e.frame(kFrame);
    touch(child(*screenObject, "MenuButton"));
    ASSERT_NE(e.scenes().activeScene(), nullptr);
    EXPECT_EQ(e.scenes().activeScene()->name(), "Menu");
    EXPECT_EQ(Time::get().timeScale(), 1.0f);
}

TEST_F(ShippedHud, AfterDeathTheRestartButtonReloadsTheLevel) {
    character->getComponent<MainCharacterController>()->dealDamage(5.0f);
    for (int i = 0; i < 200 && !screenObject->activeSelf(); ++i) e.frame(kFrame);
    ASSERT_TRUE(screenObject->activeSelf());
    EXPECT_EQ(screen->Title->text, "GameOver");
    touch(child(*screenObject, "RestartButton"));
    ASSERT_NE(e.scenes().activeScene(), nullptr);
    EXPECT_EQ(e.scenes().activeScene()->name(), "Level1");
    EXPECT_EQ(Time::get().timeScale(), 1.0f);
    EXPECT_EQ(GameObject::find("Character")->getComponent<MainCharacterController>()->Health, 0.01f);
}

}  // namespace
