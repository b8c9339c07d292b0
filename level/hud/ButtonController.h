#pragma once
#include <string>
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
// The cycle runs over the weapon buttons in `GunButtons` order with the grenade button (-1) between the
// last and the first. A step through disabled buttons gives up after one full cycle, so with no button
// enabled at all the double tap changes nothing. Borrows every object it names.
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

    /// Makes a button the UI selection (-1 the grenade button, else the weapon button at `i`); no click.
    void WeaponSelect(int i);
    /// Whether the button at `currentSelectedWeapon` is interactable; false for a missing button.
    bool CheckIfCanWeaponSelect();
    void ResetDoubleTap();                               ///< Clears both tap flags.
    /// Shows an upgrade message on `UpgradeText` and fires its "Upgrade" trigger.
    void UpgradeUnlocked(std::string text);
    /// Refreshes every weapon button and the grenade button from the gun's ammunition.
    void AmmoCountUpdate();
    void pause();                                        ///< Opens the pause screen.

    static void describe(engine::Schema<ButtonController>& s);

protected:
    void onLoad() override;
    void update() override;

private:
    /// A double tap: steps towards `right` to the next enabled button and clicks it.
    void switchWeapon(bool right);
    void stepLeft();
    void stepRight();
    /// The button at a cycle position (-1 the grenade button); null outside the cycle.
    engine::GameObject* buttonAt(int index) const;
    gunScript* gun() const;
    /// Writes `ammo` to the button's first-child Text and enables the button exactly when it is not 0.
    void showAmmo(engine::GameObject& button, int ammo);
};
