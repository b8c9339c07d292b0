#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"

class gunScript;

// The in-level HUD, on the HUD object (which also carries the click AudioSource). Links itself to the gun
// on load, keeps the weapon buttons in step with the ammunition (a button is interactable while its kind
// has rounds, and its first child's Text shows the count), shows the upgrade messages, and serves pad,
// remote and keyboard play: a double tap of the left or right arrow cycles through the enabled buttons
// and clicks the one reached, Space or the pad's first button is the fire control, and B, Escape or Menu
// open the pause screen. Taps on the buttons themselves go through their click bindings (level data).
//
// Desktop keys: the number keys 1..8 click the button at that place of the cycle (the grenade button
// after the last weapon button) and Q / E step to the previous / next enabled button at once, by the
// double tap's rule (the pad's shoulders and the mouse wheel arrive as Q and E). Both move
// `currentSelectedWeapon`, so the steps go on from the weapon the keys chose. The keyboard's own arrows
// only walk: a double tap counts arrows from a pad's d-pad, a remote or the console, never the keyboard's.
//
// The cycle runs over the weapon buttons in `GunButtons` order with the grenade button (-1) between the
// last and the first. A step through disabled buttons gives up after one full cycle, so with no button
// enabled at all the double tap changes nothing. Borrows every object it names.
//
// The UI selection is not the weapon: the weapon buttons stay outside pad navigation (level data), so
// the pad's first button fires instead of clicking them, and `HeldWeaponMark` shows the weapon held.
// While the game-over and pause screen is open the arrows and the fire keys belong to it: no double tap
// switches weapons under it, and the HUD passes neither the fire keys' presses nor their releases to the
// gun, nor the press that closed the screen (its submit runs before the HUD's frame). A trigger still
// pulled when the screen opened is let go in the first frame of play without a fire key held, so rapid
// fire does not stream on after a pause.
//
// Upgrade messages are shown one at a time: one that comes while another is on show (its animation away
// from its resting state) waits, in order, for that one to end.
class ButtonController : public engine::Behaviour {
    HORDE_TYPE(ButtonController)
public:
    engine::Ref<engine::GameObject> GameOverScreenObject; ///< The game-over and pause screen; found on load by name.
    std::vector<engine::Ref<engine::GameObject>> GunButtons; ///< Weapon buttons in cycling order, pistol first. Level data.
    engine::Ref<engine::GameObject> GranadeButtons;      ///< The grenade button. Level data.
    engine::Ref<engine::GameObject> Player;              ///< The gun object "BulletSpawn"; found on load by name.
    engine::Ref<engine::GameObject> UpgradeText;         ///< Text and Animator (trigger "Upgrade") of the messages. Level data.
    /// The button the arrows last reached [-1 = grenade, 0 .. GunButtons length - 1].
    int currentSelectedWeapon = 0;
    bool tappedOnceLeft = false;                         ///< A left tap waits for its second [<= 0.5 s of game time].
    bool tappedOnceRight = false;                        ///< A right tap waits for its second [<= 0.5 s of game time].
    /// Marks the held weapon (`weaponType` of the gun): moved under that weapon's button as its last
    /// child, hidden while no button stands for the weapon. Level data; optional.
    engine::Ref<engine::GameObject> HeldWeaponMark;

    /// Makes a button the UI selection (-1 the grenade button, else the weapon button at `i`); no click.
    void WeaponSelect(int i);
    /// Whether the button at `currentSelectedWeapon` is interactable; false for a missing button.
    bool CheckIfCanWeaponSelect();
    void ResetDoubleTap();                               ///< Clears both tap flags.
    /// Shows an upgrade message on `UpgradeText` and fires its "Upgrade" trigger.
    void UpgradeUnlocked(std::string_view text);
    /// Refreshes every weapon button and the grenade button from the gun's ammunition.
    void AmmoCountUpdate();
    void pause();                                        ///< Opens the pause screen.

    static void describe(engine::Schema<ButtonController>& s);

protected:
    void onLoad() override;
    void update() override;

private:
    /// The number keys and the weapon-step keys of this frame.
    void weaponKeys();
    /// A double tap: steps towards `right` to the next enabled button and clicks it.
    void switchWeapon(bool right);
    void stepLeft();
    void stepRight();
    /// The button at a cycle position (-1 the grenade button); null outside the cycle.
    engine::GameObject* buttonAt(int index) const;
    gunScript* gun() const;
    /// Writes `ammo` to the button's first-child Text and enables the button exactly when it is not 0.
    void showAmmo(engine::GameObject& button, int ammo);
    /// The fire keys of this frame, passed to the gun while no screen holds them.
    void fireControl();
    /// Whether the game-over and pause screen is open.
    bool screenOpen() const;
    /// The button that stands for a weapon kind (the grenade button for "Granade"); null for none.
    engine::GameObject* buttonOfKind(std::string_view kind) const;
    /// Puts `HeldWeaponMark` on the held weapon's button when the weapon changed.
    void markHeldWeapon();
    /// Whether an upgrade message is on show: its trigger waits or its animation is away from rest.
    bool upgradeShowing() const;
    void showUpgrade(std::string_view text);

    bool screenWasOpen_ = false;       ///< The screen was open at the end of the HUD's last frame.
    bool fireHeld_ = false;            ///< The HUD passed a fire press whose release it has not passed.
    std::string markedWeapon_;         ///< The weapon `HeldWeaponMark` stands on; empty before the first mark.
    bool marked_ = false;              ///< `markedWeapon_` has been set.
    /// Messages waiting for the one on show, oldest first: its first `upgradesWaiting_` strings. The rest
    /// is room kept for later messages, their capacity taken on load.
    std::vector<std::string> upgradeQueue_;
    std::size_t upgradesWaiting_ = 0;
};
