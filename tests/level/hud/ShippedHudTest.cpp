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
#include "engine/core/Time.h"
#include "engine/core/TypeInfo.h"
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
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempFolder.h"
#include "level/hud/WeaponButtons.h"

using namespace engine;

namespace {

// Frame counts in these tests are sixtieths of a second: run(30) is half a second and run(60) a
// whole one.
constexpr float kFrame = 1.0f / 60.0f;

// Each test gets its own engine with the shipped Level1 loaded and one frame run. Tests act
// through touch, tap or Input and then look at the HUD, the gun and the screen, which the fixture
// holds as plain pointers into that level.
class ShippedHud : public ::testing::Test {
protected:
    // Runs once for the suite. The registry is global, and the types must be in it before SetUp
    // loads a scene that names them.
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
    // The order matters: the data home, device state, content root, scene loader and animator
    // controllers are all in place before Level1 loads. Device is shared by the whole process, so
    // its mode is set again here; a test that ends in television mode would otherwise pass it on
    // to the next. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        home.asDataHome();
        e.log().setEcho(false);
        Device::get().setModelName("PC");
        Device::get().setUiMode(UiMode::Normal);
        Device::get().resetTelevisionTest();
        AssetRegistry::of(e).setContentRoot(HORDE_CONTENT_DIR);
        SceneLoader::install(e);
        std::string error;
        ASSERT_TRUE(loadAnimatorControllers(AssetRegistry::of(e), AssetRegistry::of(e).contentRoot() / "animators", error)) << error;
        AsyncOperation op = e.scenes().loadScene("Level1");
        ASSERT_TRUE(op.ok()) << op.error();
        // The level starts in this frame, so the objects are looked up only after it.
        e.frame(kFrame);
        hudObject = GameObject::find("HUD");
        ASSERT_NE(hudObject, nullptr);
        hud = hudObject->getComponent<ButtonController>();
        ASSERT_NE(hud, nullptr);
        gun = GameObject::find("BulletSpawn")->getComponent<gunScript>();
        character = GameObject::find("Character");
        // Taken from the HUD's own reference because the screen starts inactive, and
        // GameObject::find does not return inactive objects, as the pause test shows for UniUI.
        screenObject = hud->GameOverScreenObject;
        ASSERT_NE(screenObject, nullptr);
        screen = screenObject->getComponent<GameOverScreen>();
        ASSERT_NE(screen, nullptr);
    }
    /// A finger down and up on the middle of a control, and the frame that runs its click.
    void touch(GameObject& control) {
        // The point is in canvas coordinates, which is what the input module is given. Both
        // pointer events are queued before the single frame, so the control must handle a press
        // and release that fall within one frame. A failed ASSERT below leaves only this helper,
        // not the calling test.
        const glm::vec2 at = control.getComponent<RectTransform>()->canvasRect().center();
        UiInputModule* module = UiInputModule::current();
        ASSERT_NE(module, nullptr);
        module->pointerDown(0, at);
        module->pointerUp(0, at);
        e.frame(kFrame);
    }
    // Press and release both come before the frame, so this is the shortest possible tap. A test
    // that needs a key held calls pressKey and releaseKey itself, with frames between.
    void tap(int key) {
        Input::get().pressKey(key);
        Input::get().releaseKey(key);
        e.frame(kFrame);
    }
    // Walks a path of names separated by slashes, one level of children at a time; the first child
    // with a matching name wins, active or not. For "UniUI/Pause" the first step ends at 5 and the
    // next starts at 6; no slash is left, so the end is cut to the length, 11, and start becomes
    // 12, which ends the loop.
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
            // The function returns a reference and so has no null to give back; gtest reports the
            // exception as a failure of the test.
            if (!next) throw std::runtime_error(o.name() + " has no " + path);
            at = next;
            start = end + 1;
        }
        return *at;
    }

    /// The gun's trigger (private: the fire control's own state).
    bool triggerPulled() {
        // Reads the member through the type's field table. The cast is unchecked, so the field has
        // to stay a bool named "trigger".
        const FieldInfo* f = gun->typeInfo().findField("trigger");
        if (!f) throw std::runtime_error("gunScript has no field trigger");
        return *static_cast<const bool*>(f->in(*gun));
    }
    void television(bool on) {
        Device::get().setUiMode(on ? UiMode::Television : UiMode::Normal);
        Device::get().resetTelevisionTest();
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) e.frame(kFrame);
    }

    // Declared before the engine so that it is destroyed after it: the folder is still there while
    // the engine shuts down.
    testsupport::TempFolder home{"hud-shipped"};
    Engine e;
    // These point into the level loaded by SetUp. After a test loads another scene they must not
    // be used; objects have to be found again.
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
    // The position in GunButtons is the weapon's index, so the order must match kWeaponButtons.
    // The grenade button is held apart from these seven.
    for (std::size_t i = 0; i < 7; ++i) {
        ASSERT_NE(hud->GunButtons[i], nullptr);
        EXPECT_EQ(hud->GunButtons[i]->name(), level::kWeaponButtons[i].name);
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
    // A weapon without ammunition has its button off. The count is raised and the HUD told of it
    // first, or the touch on button 2 would change nothing.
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
    // The engine still runs frames at time scale 0, and the screen must answer input in them,
    // since Enter has to close it.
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
    // The time scale outlives the scene, so leaving a paused level must put it back to 1 or the
    // menu would start frozen.
    EXPECT_EQ(Time::get().timeScale(), 1.0f);
}

TEST_F(ShippedHud, AfterDeathTheRestartButtonReloadsTheLevel) {
    character->getComponent<MainCharacterController>()->dealDamage(5.0f);
    // The screen opens three seconds after death, about 180 frames. The limit of 200 leaves a
    // little room and keeps a screen that never opens from hanging the test.
    for (int i = 0; i < 200 && !screenObject->activeSelf(); ++i) e.frame(kFrame);
    ASSERT_TRUE(screenObject->activeSelf());
    EXPECT_EQ(screen->Title->text, "GameOver");
    touch(child(*screenObject, "RestartButton"));
    ASSERT_NE(e.scenes().activeScene(), nullptr);
    EXPECT_EQ(e.scenes().activeScene()->name(), "Level1");
    EXPECT_EQ(Time::get().timeScale(), 1.0f);
    // Looked up again because the old character went with the old scene. Health is back at its
    // small starting value, where the 5 dealt above would have left it far higher.
    EXPECT_EQ(GameObject::find("Character")->getComponent<MainCharacterController>()->Health, 0.01f);
}

TEST_F(ShippedHud, ThePadsFireButtonFiresTheWeaponHeldAndNeverClicksAWeaponButton) {
    for (bool tv : {false, true}) {
        SCOPED_TRACE(tv ? "television" : "touch device");
        television(tv);
        touch(*hud->GunButtons[0]);
        // The second pass begins after the first one ended on the shotgun. Both the gun and the
        // HUD's index go back to the pistol, so that the double tap below steps from 0 to 1, rapid
        // fire, in each mode.
        hud->currentSelectedWeapon = 0;
        gun->Ammo_Uzi = 60;
        gun->Ammo_Shotgun = 5;
        ASSERT_GT(gun->Ammo_Granade, 0);
        hud->AmmoCountUpdate();

        // A right double tap picks rapid fire; the presses move no UI selection over the weapon bar.
        tap(Key::RightArrow);
        tap(Key::RightArrow);
        ASSERT_EQ(gun->weaponType, "Uzi");
        // The same push to the left comes from the pad on a television and from the on-screen
        // stick otherwise. Neither may carry the UI selection along the weapon bar.
        Input::get().setAxis("Horizontal", -1.0f, tv ? AxisSource::Pad : AxisSource::Stick);
        run(2);
        Input::get().setAxis("Horizontal", 0.0f, tv ? AxisSource::Pad : AxisSource::Stick);
        run(1);
        EXPECT_EQ(EventSystem::current()->currentSelected(), hud->GunButtons[0]) << "where the HUD put it on load";

        // Held, the pad's first button streams rapid fire; it clicks no button on the way.
        Input::get().pressKey(Key::JoystickButton0);
        // Half a second of holding. The test asks only that ammunition was used, not how many
        // rounds, so a change of fire rate does not break it.
        run(30);
        Input::get().releaseKey(Key::JoystickButton0);
        run(1);
        EXPECT_EQ(gun->weaponType, "Uzi");
        EXPECT_LT(gun->Ammo_Uzi, 60);
        EXPECT_FALSE(triggerPulled());

        // A weapon chosen by touch, with no arrow used first, stays through a press of the fire button.
        touch(*hud->GunButtons[2]);
        tap(Key::JoystickButton0);
        EXPECT_EQ(gun->weaponType, "ShotGun");
        // Lets a second pass after the shot before the next mode starts.
        run(60);
    }
}

TEST_F(ShippedHud, TheWeaponBarMarksTheWeaponHeld) {
    GameObject* mark = hud->HeldWeaponMark;
    ASSERT_NE(mark, nullptr);
    // The mark shows its weapon by being a child of that weapon's button, so the parent is the
    // answer. A hidden or unparented mark counts as no button.
    auto markedButton = [&]() -> GameObject* {
        if (!mark->activeInHierarchy() || !mark->transform().parent()) return nullptr;
        return &mark->transform().parent()->gameObject();
    };
    EXPECT_EQ(markedButton(), hud->GunButtons[0]);
    gun->Ammo_Shotgun = 5;
    gun->Ammo_Barrier = 2;
    hud->AmmoCountUpdate();
    struct Step { GameObject* button; const char* kind; };
    for (const Step& step : {Step{hud->GunButtons[2], "ShotGun"}, Step{hud->GunButtons[4], "Barrier"},
                             Step{hud->GranadeButtons, "Granade"}, Step{hud->GunButtons[0], "Pistol"}}) {
        SCOPED_TRACE(step.kind);
        touch(*step.button);
        ASSERT_EQ(gun->weaponType, step.kind);
        EXPECT_EQ(markedButton(), step.button);
        // The mark becomes a child of the button too, and must come after the count: child 0 has
        // to remain "Count".
        EXPECT_EQ(step.button->transform().child(0)->gameObject().name(), "Count") << "the count stays first";
    }
    // The mark follows the gun however the weapon changed; a kind no button stands for shows none.
    gun->WeaponChange("ShotGun");
    // WeaponChange is called on the gun directly, with no button involved, and the mark is given
    // one frame to catch up.
    e.frame(kFrame);
    EXPECT_EQ(markedButton(), hud->GunButtons[2]);
    // Writes the field without going through WeaponChange, so the mark can be right only if it
    // looks at what the gun holds rather than waiting to be told.
    gun->weaponType = "Flamer";
    e.frame(kFrame);
    EXPECT_EQ(markedButton(), nullptr);
    EXPECT_EQ(EventSystem::current()->currentSelected(), hud->GunButtons[0]) << "the UI selection is not the mark";
}

TEST_F(ShippedHud, WhileTheScreenIsOpenTheFireKeysDoNothing) {
    // Mines make a stray shot easy to see: each one placed takes exactly one from the count.
    gun->Ammo_Mine = 3;
    hud->AmmoCountUpdate();
    touch(*hud->GunButtons[5]);
    ASSERT_EQ(gun->weaponType, "Mine");
    tap(Key::Escape);
    ASSERT_TRUE(screenObject->activeSelf());
    Input::get().pressKey(Key::Space);
    run(1);
    EXPECT_FALSE(triggerPulled());
    Input::get().releaseKey(Key::Space);
    run(1);
    EXPECT_EQ(gun->Ammo_Mine, 3) << "no mine placed at time scale 0";
    EXPECT_TRUE(screenObject->activeSelf());

    // With a pad, the press that submits "Resume" is the screen's: it fires neither then nor on release.
    television(true);
    ASSERT_EQ(screen->RestartAndResumeText->text, "Resume");
    ASSERT_EQ(EventSystem::current()->currentSelected(), screen->DefaultButton);
    // The press closes the screen, so the release comes when play is already running. That release
    // must not fire either, and the 60 frames after it would bring out a late shot.
    Input::get().pressKey(Key::JoystickButton0);
    run(1);
    EXPECT_FALSE(screenObject->activeSelf());
    EXPECT_FALSE(triggerPulled());
    Input::get().releaseKey(Key::JoystickButton0);
    run(60);
    EXPECT_EQ(gun->Ammo_Mine, 3);

    // The next press is play again.
    tap(Key::JoystickButton0);
    EXPECT_EQ(gun->Ammo_Mine, 2);
}

TEST_F(ShippedHud, TheArrowsWorkTheOpenScreenAndSwitchNoWeaponUnderIt) {
    ASSERT_GT(gun->Ammo_Granade, 0);
    tap(Key::Escape);
    ASSERT_TRUE(screenObject->activeSelf());
    e.frame(kFrame);
    GameObject* resume = EventSystem::current()->currentSelected();
    // The last two keys are a double tap to the right, which would switch weapons in play. The
    // flags checked below show that no half-finished tap is left to be completed after resuming.
    for (int key : {Key::RightArrow, Key::LeftArrow, Key::RightArrow, Key::RightArrow}) tap(key);
    EXPECT_EQ(gun->weaponType, "Pistol");
    EXPECT_FALSE(hud->tappedOnceLeft || hud->tappedOnceRight);
    EXPECT_NE(EventSystem::current()->currentSelected(), nullptr);
    EXPECT_NE(EventSystem::current()->currentSelected()->transform().parent(), nullptr);
    EXPECT_EQ(&EventSystem::current()->currentSelected()->transform().parent()->gameObject(), screenObject)
        << "the selection stays on the screen's buttons";

    // The arrows may have moved the selection to another button, so it is put back on "Resume"
    // before Enter.
    EventSystem::current()->setSelected(resume);
    tap(Key::Return);
    ASSERT_FALSE(screenObject->activeSelf());
    tap(Key::RightArrow);
    tap(Key::RightArrow);
    // Rapid fire is not stocked here, so the double tap that reached the Uzi in the pad test goes
    // past it to the grenades, the weapon known to have ammunition.
    EXPECT_EQ(gun->weaponType, "Granade") << "in play the double tap switches again";
}

TEST_F(ShippedHud, RapidFireHeldIntoThePauseAndLetGoThereStopsOnResume) {
    // Enough rounds that the stream cannot run dry within the test; an empty gun would also stop
    // firing and hide a stuck trigger.
    gun->Ammo_Uzi = 120;
    hud->AmmoCountUpdate();
    touch(*hud->GunButtons[1]);
    ASSERT_EQ(gun->weaponType, "Uzi");
    Input::get().pressKey(Key::Space);
    run(20);
    tap(Key::Escape);
    ASSERT_TRUE(screenObject->activeSelf());
    // Let go while the screen is open, so no release happens in play afterwards. The gun must
    // notice on resuming that the key is up.
    Input::get().releaseKey(Key::Space);
    run(2);
    tap(Key::Return);   // "Resume"
    ASSERT_FALSE(screenObject->activeSelf());
    run(1);
    EXPECT_FALSE(triggerPulled());
    const int resumed = gun->Ammo_Uzi;
    run(60);
    EXPECT_EQ(gun->Ammo_Uzi, resumed) << "no stream without the key held";
}

TEST_F(ShippedHud, UpgradeMessagesShowForAFewSecondsFadeAndComeOneAfterTheOther) {
    ASSERT_NE(hud->UpgradeText, nullptr);
    Text& text = *hud->UpgradeText->getComponent<Text>();
    e.frame(kFrame);
    EXPECT_EQ(text.color.a, 0.0f) << "nothing shows before the first message";

    // Two rows of the upgrade table reached in one frame.
    hud->UpgradeUnlocked("UZI UNLOCKED");
    hud->UpgradeUnlocked("SHOTGUN UNLOCKED");
    EXPECT_EQ(text.text, "UZI UNLOCKED");
    run(30);
    EXPECT_EQ(text.text, "UZI UNLOCKED");
    EXPECT_GT(text.color.a, 0.9f) << "on show";

    // Starts at 30 for the frames already run, so the count is the first message's whole time on
    // show.
    int frames = 30;
    float alphaBefore = text.color.a;
    while (text.text == "UZI UNLOCKED" && frames < 600) {
        // Kept from before each frame, so when the loop ends it holds the alpha of the last frame
        // that still showed the first message.
        alphaBefore = text.color.a;
        run(1);
        ++frames;
    }
    EXPECT_EQ(text.text, "SHOTGUN UNLOCKED") << "the second follows the first";
    // At 60 frames a second the limits are two and six seconds.
    EXPECT_GE(frames, 120) << "the first stays for a few seconds";
    EXPECT_LT(frames, 360);
    EXPECT_LT(alphaBefore, 0.1f) << "the first faded out before the second came";

    run(60);
    EXPECT_EQ(text.text, "SHOTGUN UNLOCKED");
    EXPECT_GT(text.color.a, 0.9f);
    run(360);
    EXPECT_EQ(text.color.a, 0.0f) << "gone once shown";
    const Animator* animator = hud->UpgradeText->getComponent<Animator>();
    // The animator has to be back in its default state, ready for the next message to start its
    // animation from there.
    EXPECT_EQ(animator->currentStateName(), animator->controller->defaultState);

    // A later message shows at once.
    hud->UpgradeUnlocked("MINES UNLOCKED");
    run(30);
    EXPECT_EQ(text.text, "MINES UNLOCKED");
    EXPECT_GT(text.color.a, 0.9f);
}

// The gun reaches two rows of its upgrade table in one frame and calls the HUD by name for each: the first
// message shows, the second waits, both longer than any string keeps without the heap. Neither call, nor
// the frame that brings the second on, takes anything from it.
TEST_F(ShippedHud, UpgradeMessagesFromTheGunTakeNothingFromTheHeap) {
    ASSERT_NE(hud->UpgradeText, nullptr);
    Text& text = *hud->UpgradeText->getComponent<Text>();
    // Rows are reached by beating the highest combo so far; starting from 0 makes both 3 and 5
    // new.
    gun->highestComboSoFar = 0;
    // The counter only grows, so each measurement is a difference between two readings, taken as
    // close as possible around the calls in question.
    const std::uint64_t before = testsupport::allocations();
    gun->weaponUpgrade(3);
    gun->weaponUpgrade(5);
    EXPECT_EQ(testsupport::allocations() - before, 0u) << "heap allocations of two upgrades and their messages";
    EXPECT_EQ(text.text, "Single Shot, Fire Rate Increase");
    EXPECT_EQ(gun->UnlockedWeapons, 1) << "the second row ran too";

    // The frames up to the second message: only the one that shows it is counted.
    int frames = 0;
    std::uint64_t showing = 0;
    while (text.text != "Rapid Fire, Unlocked" && frames < 600) {
        const std::uint64_t frameBefore = testsupport::allocations();
        run(1);
        // Overwritten on every pass, so after the loop it holds only the frame in which the text
        // changed.
        showing = testsupport::allocations() - frameBefore;
        ++frames;
    }
    ASSERT_EQ(text.text, "Rapid Fire, Unlocked") << "the waiting message comes on";
    EXPECT_EQ(showing, 0u) << "heap allocations of the frame that shows the waiting message";

    // A blast's kills may climb the rest of the table in one frame: every message waits its turn.
    const std::uint64_t climbBefore = testsupport::allocations();
    // Goes on from the 5 already reached, one combo at a time up to 85. No frame runs in between,
    // so no message can leave the queue while the others are added.
    for (int combo = 6; combo <= 85; ++combo) gun->weaponUpgrade(combo);
    EXPECT_EQ(testsupport::allocations() - climbBefore, 0u) << "heap allocations of the rest of the table at once";
    EXPECT_EQ(gun->highestComboSoFar, 85);
}

}  // namespace
