/*
 * Drives the weapon HUD through a small level and checks what reaches the gun, the buttons, the
 * event system and the log. HudScene builds the level and runs one frame before each test body, so
 * the start methods have already linked the HUD and the gun. Most tests then set ammunition with
 * ammo(), which refreshes the buttons, send key edges with tap(), and let run() pass game time in
 * steps of 0.02 s. A weapon switch travels from the HUD through a button's click binding to the
 * gun's WeaponChange, so tests compare both currentSelectedWeapon and weaponType.
 */
#include <gtest/gtest.h>

#include "HudScene.h"

namespace {

using namespace hud_test;
namespace Key = engine::Key;

using ButtonControllerTest = HudScene;

// These links are made at run time: the level builder fills the button lists but sets neither the
// HUD's Player nor the gun's AmmoDisplay. If start order or object lookup breaks, this test fails
// first and the later ones fail as a consequence.
TEST_F(ButtonControllerTest, OnLoadLinksTheGunSelectsThePistolAndTheGunStartFillsTheButtons) {
    EXPECT_EQ(hud->GameOverScreenObject, gameOver);
    EXPECT_EQ(hud->Player, gunObject);
    EXPECT_EQ(gun->AmmoDisplay, hudObject);
    EXPECT_EQ(events->currentSelected(), hud->GunButtons[0]);
    EXPECT_TRUE(weaponButton(0).interactable);
    EXPECT_EQ(hud->currentSelectedWeapon, 0);
    // The gun's start ran AmmoCountUpdate: every kind at 0 rounds, every button but the pistol's off.
    for (int i = 1; i < 7; ++i) {
        EXPECT_FALSE(weaponButton(i).interactable) << kWeaponButtons[i].name;
        EXPECT_EQ(countText(hud->GunButtons[static_cast<std::size_t>(i)]), "0") << kWeaponButtons[i].name;
    }
    EXPECT_EQ(countText(hud->GunButtons[0]), "") << "the pistol has no count";
}

TEST_F(ButtonControllerTest, AmmoCountUpdateShowsEachKindsRoundsAndEnablesExactlyTheNonEmptyOnes) {
    // The arguments follow the order of the weapon buttons after the pistol, so argument n belongs
    // to button n: the fifth, 105, must show on button 5. The seventh goes to the separate grenade
    // button.
    ammo(12, 0, 3, 0, 105, 1, 7);
    struct Row { int index; const char* text; bool enabled; };
    const Row rows[] = {{1, "12", true}, {2, "0", false}, {3, "3", true}, {4, "0", false}, {5, "105", true}, {6, "1", true}};
    for (const Row& r : rows) {
        EXPECT_EQ(countText(hud->GunButtons[static_cast<std::size_t>(r.index)]), r.text) << kWeaponButtons[r.index].name;
        EXPECT_EQ(weaponButton(r.index).interactable, r.enabled) << kWeaponButtons[r.index].name;
    }
    EXPECT_EQ(countText(hud->GranadeButtons), "7");
    EXPECT_TRUE(hud->GranadeButtons->getComponent<engine::Button>()->interactable);

    // Going back to zero proves that a refresh also turns buttons off, and does not merely enable
    // those that have rounds.
    ammo(0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(countText(hud->GranadeButtons), "0");
    EXPECT_FALSE(hud->GranadeButtons->getComponent<engine::Button>()->interactable);
    EXPECT_TRUE(weaponButton(0).interactable) << "nothing turns the pistol off";

    // A button of a name the table does not know is left alone, like the pistol's.
    hud->GunButtons[3]->setName("Flamer");
    // Nine barrels would show "9" and enable the button if it were matched by index. It is matched
    // by object name, so the "0" and the disabled state of the previous refresh remain.
    ammo(0, 0, 9, 0, 0, 0, 0);
    EXPECT_EQ(countText(hud->GunButtons[3]), "0");
    EXPECT_FALSE(weaponButton(3).interactable);
}

TEST_F(ButtonControllerTest, ALeftDoubleTapWithinHalfASecondSwitchesToThePreviousEnabledButton) {
    ammo(0, 0, 0, 0, 5, 0, 0);   // only the pistol and the mine
    // Draining the log here drops the lines of the level load, so the count of SWITCH below covers
    // just these two taps.
    logLines();
    tap(Key::LeftArrow);
    EXPECT_TRUE(hud->tappedOnceLeft);
    // 14 frames pass here and the second tap runs one more, which makes 15 frames of 0.02 s
    // between the two taps.
    run(0.28f);
    tap(Key::LeftArrow);   // 0.3 s after the first
    // From the pistol, left: the grenade button (none left) and the rocket launcher are skipped.
    EXPECT_EQ(hud->currentSelectedWeapon, 5);
    // The gun learns of the switch through the click binding of button 5, so this also proves that
    // the button was really clicked and not just counted to.
    EXPECT_EQ(gun->weaponType, "Mine");
    EXPECT_FALSE(hud->tappedOnceLeft);
    EXPECT_FALSE(hud->tappedOnceRight);
    EXPECT_TRUE(click->isPlaying());
    EXPECT_EQ(countOf(logLines(), "SWITCH"), 1u);
    EXPECT_FALSE(hud->isInvoking(&ButtonController::ResetDoubleTap)) << "the second tap cancels the reset";
    EXPECT_EQ(events->currentSelected(), hud->GunButtons[0]) << "the arrows click, they do not select";
}

TEST_F(ButtonControllerTest, TwoTapsMoreThanHalfASecondApartOnlyArmTheDoubleTapAgain) {
    ammo(0, 0, 0, 0, 5, 0, 0);
    logLines();
    tap(Key::LeftArrow);
    // 29 frames, enough for the reset at 0.5 s to run before the second tap arrives in the 30th.
    run(0.58f);
    EXPECT_FALSE(hud->tappedOnceLeft) << "the reset ran 0.5 s after the first tap";
    tap(Key::LeftArrow);   // 0.6 s after the first
    EXPECT_TRUE(hud->tappedOnceLeft);
    EXPECT_EQ(hud->currentSelectedWeapon, 0);
    EXPECT_EQ(gun->weaponType, "Pistol");
    EXPECT_EQ(countOf(logLines(), "SWITCH"), 0u);
}

// The cycle has eight places: indices 0 to 6 for the weapon buttons and -1 for the grenade button,
// which closes the ring between 6 and 0. With no grenades that place is skipped like a disabled
// button, so left from 0 lands on 6.
TEST_F(ButtonControllerTest, TheGrenadeButtonSitsBetweenTheLastAndTheFirstWeaponButton) {
    struct Case {
        const char* what;
        int from;
        int key;
        int granades;
        int expected;
        const char* kind;
    };
    const Case cases[] = {
        {"left from the pistol, grenades left", 0, Key::LeftArrow, 2, -1, "Granade"},
        {"left from the pistol, no grenades", 0, Key::LeftArrow, 0, 6, "Rocket"},
        {"right from the last, grenades left", 6, Key::RightArrow, 2, -1, "Granade"},
        {"right from the last, no grenades", 6, Key::RightArrow, 0, 0, "Pistol"},
        {"right from the grenade", -1, Key::RightArrow, 2, 0, "Pistol"},
        {"left from the grenade", -1, Key::LeftArrow, 2, 6, "Rocket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rockets are stocked in each case so that index 6 is enabled and can be a landing place
        // beside the grenade.
        ammo(0, 0, 0, 0, 0, 4, c.granades);
        gun->weaponType = "ShotGun";   // so that every switch shows in the gun
        // The position is set directly, without a click, so each case starts where it says
        // whatever the previous one left behind.
        hud->currentSelectedWeapon = c.from;
        tap(c.key);
        run(0.1f);
        tap(c.key);
        EXPECT_EQ(hud->currentSelectedWeapon, c.expected);
        EXPECT_EQ(gun->weaponType, c.kind);
    }
}

TEST_F(ButtonControllerTest, TheArrowsSkipDisabledButtonsInBothDirections) {
    ammo(0, 3, 0, 8, 0, 0, 0);   // pistol, shotgun, shield
    // The two taps fall in neighbouring frames, 0.02 s apart, well inside the half second.
    auto doubleTap = [&](int key) {
        tap(key);
        tap(key);
    };
    doubleTap(Key::RightArrow);
    EXPECT_EQ(hud->currentSelectedWeapon, 2);
    EXPECT_EQ(gun->weaponType, "ShotGun");
    doubleTap(Key::RightArrow);
    EXPECT_EQ(hud->currentSelectedWeapon, 4);
    EXPECT_EQ(gun->weaponType, "Barrier");
    doubleTap(Key::RightArrow);
    EXPECT_EQ(hud->currentSelectedWeapon, 0) << "past the rocket launcher and the grenade, round to the pistol";
    doubleTap(Key::LeftArrow);
    EXPECT_EQ(hud->currentSelectedWeapon, 4);

    // A kind that runs dry drops out of the cycle at the next refresh.
    ammo(0, 3, 0, 0, 0, 0, 0);
    // From 4 the step passes 3, which has no barrels, and stops at 2. The current button being
    // disabled does not prevent stepping away from it.
    doubleTap(Key::LeftArrow);
    EXPECT_EQ(hud->currentSelectedWeapon, 2);
}

TEST_F(ButtonControllerTest, WithNoButtonEnabledTheArrowsDoNothingAndDoNotHang) {
    ammo(0, 0, 0, 0, 0, 0, 0);
    // A refresh leaves the pistol alone, so it has to be disabled by hand to reach a state with
    // nothing to land on. The search must give up after one lap here, or the frame would never
    // end.
    weaponButton(0).interactable = false;
    logLines();
    for (int key : {Key::LeftArrow, Key::RightArrow}) {
        tap(key);
        tap(key);
        EXPECT_EQ(hud->currentSelectedWeapon, 0);
        EXPECT_EQ(gun->weaponType, "Pistol");
        // The second tap uses up the pair even though it finds no button, so the next key starts
        // with both flags clear.
        EXPECT_FALSE(hud->tappedOnceLeft);
        EXPECT_FALSE(hud->tappedOnceRight);
    }
    EXPECT_EQ(countOf(logLines(), "SWITCH"), 0u);
    EXPECT_FALSE(click->isPlaying());

    // The only enabled button is the one the arrows stand on: a full lap comes back to it.
    hud->currentSelectedWeapon = 3;
    ammo(0, 0, 4, 0, 0, 0, 0);
    // Starting from another kind makes the click on the same button visible: the index stays 3,
    // but the gun must change to Barrel.
    gun->weaponType = "Uzi";
    tap(Key::LeftArrow);
    tap(Key::LeftArrow);
    EXPECT_EQ(hud->currentSelectedWeapon, 3);
    EXPECT_EQ(gun->weaponType, "Barrel");
}

// The left tap schedules a reset at 0.5 s, and the right tap does not cancel it. With the right
// taps at 0.1 s and 0.3 s the pair completes before that reset. With them at 0.1 s and 0.6 s the
// reset falls between them and clears the right flag, so the second right tap is a first tap
// again.
TEST_F(ButtonControllerTest, AnOtherArrowClearsTheFirstTapButTheFirstResetStillRunsAtItsTime) {
    ammo(5, 0, 0, 0, 0, 0, 0);   // pistol and uzi
    struct Case { const char* what; float secondGap; bool switches; };
    const Case cases[] = {
        {"left, right, right within the first reset", 0.2f, true},
        {"left, right, right after the first reset", 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hud->currentSelectedWeapon = 0;
        gun->weaponType = "Pistol";
        tap(Key::LeftArrow);
        run(0.08f);
        tap(Key::RightArrow);   // 0.1 s after the left tap: a first tap of its own
        EXPECT_FALSE(hud->tappedOnceLeft);
        EXPECT_TRUE(hud->tappedOnceRight);
        // The tap below runs a frame of its own, so one step is taken off to keep the gap between
        // the right taps exact.
        run(c.secondGap - kStep);
        tap(Key::RightArrow);
        EXPECT_EQ(gun->weaponType, c.switches ? "Uzi" : "Pistol");
        run(1.0f);   // every reset has run
        hud->ResetDoubleTap();
    }
    // A tap, one of the other arrow, the first again: the middle one disarmed the first.
    for (auto [first, other] : {std::pair{Key::LeftArrow, Key::RightArrow}, std::pair{Key::RightArrow, Key::LeftArrow}}) {
        hud->currentSelectedWeapon = 0;
        gun->weaponType = "Pistol";
        tap(first);
        tap(other);
        // If the middle tap had left the first flag set, this one would complete a pair and step
        // to another weapon. It must merely arm its own direction.
        tap(first);
        EXPECT_EQ(gun->weaponType, "Pistol");
        EXPECT_EQ(hud->tappedOnceLeft, first == Key::LeftArrow);
        EXPECT_EQ(hud->tappedOnceRight, first == Key::RightArrow);
        run(1.0f);
    }
}

TEST_F(ButtonControllerTest, TheFireControlPullsTheTriggerOnPressAndFiresOnReleaseOnce) {
    for (int key : {Key::Space, Key::JoystickButton0}) {
        SCOPED_TRACE(key);
        // Refilled for each key, because the pass before it has used two of the three mines.
        ammo(0, 0, 0, 0, 3, 0, 0);
        gun->weaponType = "Mine";
        engine::Input::get().pressKey(key);
        frame();
        // The trigger is not reachable through the gun's public interface, so the test helper
        // reads the field by name.
        EXPECT_TRUE(field<bool>(*gun, "trigger"));
        EXPECT_EQ(gun->Ammo_Mine, 3) << "nothing goes off on the press";
        engine::Input::get().releaseKey(key);
        frame();
        EXPECT_FALSE(field<bool>(*gun, "trigger"));
        EXPECT_EQ(gun->Ammo_Mine, 2);
        EXPECT_EQ(countText(hud->GunButtons[5]), "2") << "the gun refreshed the HUD";
        // Half a second with the key up shows that one release gives one shot and is not seen
        // again in later frames.
        run(0.5f);
        EXPECT_EQ(gun->Ammo_Mine, 2);

        // Pressed and released between two frames: down then up, one mine.
        tap(key);
        EXPECT_EQ(gun->Ammo_Mine, 1);
        EXPECT_FALSE(field<bool>(*gun, "trigger"));
    }
}

TEST_F(ButtonControllerTest, HoldingSpaceWithRapidFireKeepsFiringUntilReleased) {
    ammo(100, 0, 0, 0, 0, 0, 0);
    gun->weaponType = "Uzi";
    engine::Input::get().pressKey(Key::Space);
    run(1.0f);
    const int held = gun->Ammo_Uzi;
    // The bound is loose on purpose: more than three rounds in a second proves repeated fire
    // without tying the test to an exact rate.
    EXPECT_LT(held, 100 - 3);
    engine::Input::get().releaseKey(Key::Space);
    frame();
    // Read after the frame that sees the release, so a round spent in that frame does not count as
    // firing on.
    const int released = gun->Ammo_Uzi;
    run(1.0f);
    EXPECT_EQ(gun->Ammo_Uzi, released);
}

TEST_F(ButtonControllerTest, BEscapeAndMenuOpenThePauseScreen) {
    for (int key : {Key::B, Key::Escape, Key::Menu}) {
        SCOPED_TRACE(key);
        logLines();
        // Each pass needs a closed screen, otherwise the opening checked below could be left over
        // from the key before.
        ASSERT_FALSE(gameOver->activeSelf());
        engine::Input::get().pressKey(key);
        frame();
        EXPECT_TRUE(gameOver->activeSelf());
        EXPECT_EQ(countOf(logLines(), "pausemenuhere"), 1u);
        engine::Input::get().releaseKey(key);
        // The character is alive, so this button resumes. It closes the screen and restarts time
        // for the next key.
        restartButton->click();   // "Resume"
        frame();
    }
    // The on-screen pause button is bound to `pause`.
    pauseButton->click();
    EXPECT_TRUE(gameOver->activeSelf());
}

TEST_F(ButtonControllerTest, UpgradeMessagesArriveByNameAndFireTheUpgradeTrigger) {
    // The gun reaches the HUD only through reflection, by these names.
    engine::Component* c = hudObject->getComponent("ButtonController");
    ASSERT_NE(c, nullptr);
    const engine::OpInfo* upgrade = c->typeInfo().findOp("UpgradeUnlocked");
    const engine::OpInfo* refresh = c->typeInfo().findOp("AmmoCountUpdate");
    ASSERT_NE(upgrade, nullptr);
    ASSERT_NE(refresh, nullptr);

    auto* animator = upgradeText->getComponent<engine::Animator>();
    // The message travels as a generic value and is turned into the method's string argument by
    // the reflected call.
    upgrade->call(*c, engine::Value(std::string("UZI UNLOCKED")));
    EXPECT_EQ(upgradeText->getComponent<engine::Text>()->text, "UZI UNLOCKED");
    EXPECT_TRUE(animator->getBool("Upgrade"));
    // The trigger is merely set by the call; the animator needs a frame to take the transition to
    // Show.
    frame();
    EXPECT_EQ(animator->currentStateName(), "Show");

    gun->Ammo_Uzi = 30;
    refresh->call(*c, {});
    EXPECT_EQ(countText(hud->GunButtons[1]), "30");
}

TEST_F(ButtonControllerTest, MessagesThatArriveWhileOneIsOnShowWaitForItInOrder) {
    auto* animator = upgradeText->getComponent<engine::Animator>();
    engine::Text& text = *upgradeText->getComponent<engine::Text>();
    hud->UpgradeUnlocked("ONE");
    hud->UpgradeUnlocked("TWO");
    // One second is half of the 2 s Show state, so THREE arrives while ONE is still on and TWO is
    // waiting.
    run(1.0f);
    hud->UpgradeUnlocked("THREE");
    EXPECT_EQ(text.text, "ONE");
    EXPECT_EQ(animator->currentStateName(), "Show");
    std::vector<std::string> shown{text.text};
    // 500 frames are 10 s, well over the time that the rest of ONE and two more showings need.
    // Recording just the changes of text gives the order of the messages whatever their exact
    // timing.
    for (int i = 0; i < 500; ++i) {
        frame();
        if (text.text != shown.back()) {
            shown.push_back(text.text);
            EXPECT_EQ(animator->currentStateName(), "Show") << text.text << " starts a showing of its own";
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"ONE", "TWO", "THREE"}));
    EXPECT_EQ(animator->currentStateName(), "Hidden");

    // An animation that cannot run (switched off) would never end a message: the next replaces it.
    animator->setEnabled(false);
    hud->UpgradeUnlocked("FOUR");
    hud->UpgradeUnlocked("FIVE");
    EXPECT_EQ(text.text, "FIVE");
}

TEST_F(ButtonControllerTest, WeaponSelectMovesOnlyTheUiSelection) {
    ammo(0, 0, 0, 0, 0, 0, 3);
    // Index -1 stands for the grenade button here too, as it does in currentSelectedWeapon.
    hud->WeaponSelect(-1);
    EXPECT_EQ(events->currentSelected(), hud->GranadeButtons);
    hud->WeaponSelect(4);
    EXPECT_EQ(events->currentSelected(), hud->GunButtons[4]);
    EXPECT_EQ(hud->currentSelectedWeapon, 0);
    EXPECT_EQ(gun->weaponType, "Pistol");
    logLines();
    // Valid indices run from -1 to 6. One past the end must leave the selection where it was and
    // write a line that names the rejected value.
    hud->WeaponSelect(7);
    EXPECT_EQ(events->currentSelected(), hud->GunButtons[4]);
    const auto lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("WeaponSelect(7)"), std::string::npos);

    hud->currentSelectedWeapon = -1;
    EXPECT_TRUE(hud->CheckIfCanWeaponSelect());
    hud->currentSelectedWeapon = 1;
    EXPECT_FALSE(hud->CheckIfCanWeaponSelect());
}

// The source of a key decides whether two arrow taps count as a pair. The other tests get their
// double taps because tap() sends keys as Console unless told otherwise.
TEST_F(ButtonControllerTest, TheKeyboardsArrowsOnlyWalkWhileAPadsDPadAndTheConsoleDoubleTap) {
    struct Case { const char* what; engine::KeySource source; bool switches; };
    const Case cases[] = {
        {"keyboard", engine::KeySource::Keyboard, false},
        {"pad d-pad", engine::KeySource::Pad, true},
        {"console", engine::KeySource::Console, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ammo(0, 0, 0, 0, 5, 0, 0);
        gun->weaponType = "Pistol";
        hud->currentSelectedWeapon = 0;
        hud->ResetDoubleTap();
        tap(Key::LeftArrow, c.source);
        run(0.1f);
        tap(Key::LeftArrow, c.source);
        EXPECT_EQ(gun->weaponType, c.switches ? "Mine" : "Pistol");
        EXPECT_EQ(hud->currentSelectedWeapon, c.switches ? 5 : 0);
        EXPECT_FALSE(hud->tappedOnceLeft && c.source == engine::KeySource::Keyboard) << "a keyboard tap arms nothing";
        // Longer than the half-second reset, so nothing scheduled in this case can run into the
        // next.
        run(0.6f);
    }
}

TEST_F(ButtonControllerTest, NumberKeysClickTheirButtonAndQAndEStepOnFromThere) {
    ammo(0, 0, 0, 0, 5, 0, 2);   // pistol, mine and grenade
    // Digits count from 1 and buttons from 0, so 6 clicks button 5.
    tap(Key::Alpha6);
    EXPECT_EQ(gun->weaponType, "Mine");
    EXPECT_EQ(hud->currentSelectedWeapon, 5);
    tap(Key::Alpha2);
    EXPECT_EQ(gun->weaponType, "Mine") << "a disabled button refuses the key as it refuses a finger";
    EXPECT_EQ(hud->currentSelectedWeapon, 5);
    tap(Key::Alpha8);
    EXPECT_EQ(gun->weaponType, "Granade") << "8 is the grenade button, after the last weapon button";
    EXPECT_EQ(hud->currentSelectedWeapon, -1);

    // One press of Q or E is a whole step by the double tap's rule: disabled buttons are skipped.
    struct Step { int key; int expected; const char* kind; };
    // With the pistol, the mine and the grenade enabled the ring is 0, 5, -1. Q walks it backwards
    // from the grenade, passing the empty rocket launcher to reach 5, and E walks the same ring
    // forwards.
    const Step steps[] = {{Key::Q, 5, "Mine"}, {Key::Q, 0, "Pistol"}, {Key::Q, -1, "Granade"},
                          {Key::E, 0, "Pistol"}, {Key::E, 5, "Mine"}, {Key::E, -1, "Granade"}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.kind);
        // The clip lasts 5 s and would still be playing from the step before, so it is stopped to
        // make the check below speak for this switch alone.
        click->stop();
        tap(st.key);
        EXPECT_EQ(hud->currentSelectedWeapon, st.expected);
        EXPECT_EQ(gun->weaponType, st.kind);
        EXPECT_TRUE(click->isPlaying()) << "the switch click";
    }
    tap(Key::Alpha1);
    EXPECT_EQ(gun->weaponType, "Pistol");
    EXPECT_EQ(hud->currentSelectedWeapon, 0);
}

TEST_F(ButtonControllerTest, TheWeaponKeysWaitWhileThePauseScreenIsOpen) {
    ammo(0, 0, 0, 0, 5, 0, 2);
    hud->pause();
    frame();
    // With mines and grenades in stock, Alpha6 and Alpha8 would switch at once if the keys were
    // still heard, so an unchanged pistol shows that they are ignored.
    for (int key : {Key::Alpha6, Key::Q, Key::E, Key::Alpha8}) tap(key);
    EXPECT_EQ(gun->weaponType, "Pistol");
    EXPECT_EQ(hud->currentSelectedWeapon, 0);
}

}  // namespace
