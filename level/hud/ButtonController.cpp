#include "level/hud/ButtonController.h"

#include <algorithm>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/MalformedLevel.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "level/weapons/gunScript.h"
#include "level/hud/WeaponButtons.h"

namespace {

constexpr float kDoubleTapWindow = 0.5f;   // [s of game time]
constexpr int kNumberKeys = 8;             // 1..8: the seven weapon buttons and the grenade button

constexpr std::string_view kGranade = "Granade";
// Room kept for upgrade messages, so showing and queueing them takes nothing from the heap in play: the
// messages that may wait at once (a blast's kills can climb the whole upgrade table, 41 rows, faster than
// the messages show) and the characters of one (the longest row is 33).
constexpr std::size_t kQueueRoom = 64;
constexpr std::size_t kMessageRoom = 64;

// Passes null through, so a call can be wrapped around buttonAt without a check in between.
engine::Button* buttonOn(engine::GameObject* o) { return o ? o->getComponent<engine::Button>() : nullptr; }

}  // namespace

void ButtonController::describe(engine::Schema<ButtonController>& s) {
    s.inherit<engine::Behaviour>();
    s.field("GameOverScreenObject", &ButtonController::GameOverScreenObject)
        .field("GunButtons", &ButtonController::GunButtons)
        .field("GranadeButtons", &ButtonController::GranadeButtons).required()
        .field("Player", &ButtonController::Player)
        .field("UpgradeText", &ButtonController::UpgradeText).required()
        .field("currentSelectedWeapon", &ButtonController::currentSelectedWeapon)
        .field("tappedOnceLeft", &ButtonController::tappedOnceLeft)
        .field("tappedOnceRight", &ButtonController::tappedOnceRight)
        .field("HeldWeaponMark", &ButtonController::HeldWeaponMark);
    s.op("WeaponSelect", &ButtonController::WeaponSelect)
        .op("CheckIfCanWeaponSelect", &ButtonController::CheckIfCanWeaponSelect)
        .op("ResetDoubleTap", &ButtonController::ResetDoubleTap)
        .op("UpgradeUnlocked", &ButtonController::UpgradeUnlocked)
        .op("AmmoCountUpdate", &ButtonController::AmmoCountUpdate)
        .op("pause", &ButtonController::pause);
}

void ButtonController::onLoad() {
    // The screen and the gun are found while everything of the level is still active: the character
    // hides the screen only on start, after every on-load step.
    GameOverScreenObject = engine::GameObject::find("GameOver");
    if (!GameOverScreenObject) engine::malformedLevel(*this, "no active object named GameOver");
    Player = engine::GameObject::find("BulletSpawn");
    if (gunScript* g = gun()) g->setAmmoDisplay(&gameObject());
    else engine::malformedLevel(*this, "no active object named BulletSpawn with a gunScript");

    if (engine::Button* first = buttonOn(GunButtons.empty() ? nullptr : GunButtons.front())) {
        if (engine::EventSystem* es = engine::EventSystem::current()) es->setSelected(&first->gameObject());
        else engine::Log::get().warning(gameObject().path() + ": no event system to select the first weapon button");
        first->interactable = true;
    } else {
        engine::malformedLevel(*this, "GunButtons[0] is missing or carries no Button");
    }
    currentSelectedWeapon = 0;
    // The held-weapon mark moves under each button in turn: every button has room for it from the start.
    for (engine::GameObject* b : GunButtons) {
        if (b) b->transform().reserveChildren(b->transform().childCount() + 1);
    }
    if (GranadeButtons) GranadeButtons->transform().reserveChildren(GranadeButtons->transform().childCount() + 1);
    // Room for a burst of messages up front: a message is copied into room kept from here on, in the
    // queue and on the label, so play allocates nothing here (a longer message or a longer queue still
    // shows, growing the room).
    upgradeQueue_.resize(std::max(upgradeQueue_.size(), kQueueRoom));
    for (std::string& room : upgradeQueue_) room.reserve(kMessageRoom);
    if (UpgradeText) {
        if (auto* label = UpgradeText->getComponent<engine::Text>()) label->text.reserve(kMessageRoom);
    }
}

gunScript* ButtonController::gun() const { return Player ? Player->getComponent<gunScript>() : nullptr; }

// The grenade's -1 is answered before the range test, which would otherwise reject it. With seven
// weapon buttons, 0 to 6 give weapon buttons, -1 gives the grenade button, and 7 or -2 give null.
engine::GameObject* ButtonController::buttonAt(int index) const {
    if (index == -1) return GranadeButtons;
    if (index < 0 || index >= static_cast<int>(GunButtons.size())) return nullptr;
    return GunButtons[static_cast<std::size_t>(index)];
}

void ButtonController::WeaponSelect(int i) {
    engine::GameObject* button = buttonAt(i);
    if (!button) {
        engine::malformedLevel(*this, "WeaponSelect(" + std::to_string(i) + "): no such button");
        return;
    }
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es) {
        engine::Log::get().warning(gameObject().path() + ": no event system to select " + button->path());
        return;
    }
    es->setSelected(button);
}

// Serves as the stop test of switchWeapon, which moves currentSelectedWeapon first and then asks
// here about the new position.
bool ButtonController::CheckIfCanWeaponSelect() {
    const engine::Button* b = buttonOn(buttonAt(currentSelectedWeapon));
    return b != nullptr && b->interactable;
}

void ButtonController::ResetDoubleTap() {
    tappedOnceLeft = false;
    tappedOnceRight = false;
}

void ButtonController::UpgradeUnlocked(std::string_view text) {
    if (!UpgradeText) {
        engine::malformedLevel(*this, "UpgradeText is not set");
        return;
    }
    if (upgradeShowing() || upgradesWaiting_ > 0) {
        if (upgradesWaiting_ == upgradeQueue_.size()) upgradeQueue_.emplace_back();
        upgradeQueue_[upgradesWaiting_++].assign(text);
        return;
    }
    showUpgrade(text);
}

bool ButtonController::upgradeShowing() const {
    const auto* animator = UpgradeText ? UpgradeText->getComponent<engine::Animator>() : nullptr;
    // An animator that does not run would never end the message: the next one replaces it at once.
    if (!animator || !animator->controller || !animator->isActiveAndEnabled()) return false;
    const auto& states = animator->controller->states();
    const int rest = animator->controller->defaultStateIndex();
    const bool atRest = rest >= 0 && static_cast<std::size_t>(rest) < states.size() &&
                        animator->currentStateName() == states[static_cast<std::size_t>(rest)].name;
    // A set trigger already counts as on show, although the animator may still be in its resting
    // state. Without that, a second message in the same frame would overwrite the first one's
    // text.
    return animator->getBool("Upgrade") || !atRest;
}

void ButtonController::showUpgrade(std::string_view text) {
    if (auto* label = UpgradeText->getComponent<engine::Text>()) label->text.assign(text);
    else engine::malformedLevel(*this, UpgradeText->path() + " (UpgradeText) carries no Text");
    if (auto* animator = UpgradeText->getComponent<engine::Animator>()) animator->setTrigger("Upgrade");
    else engine::malformedLevel(*this, UpgradeText->path() + " (UpgradeText) carries no Animator");
}

void ButtonController::showAmmo(engine::GameObject& button, int ammo) {
    engine::Button* b = button.getComponent<engine::Button>();
    if (!b) {
        engine::malformedLevel(*this, button.path() + " carries no Button");
        return;
    }
    // Set before the label is looked up, so a button without a count Text is still switched on and
    // off with its ammunition.
    b->interactable = ammo != 0;
    engine::Text* count = nullptr;
    if (button.transform().childCount() > 0) count = button.transform().child(0)->gameObject().getComponent<engine::Text>();
    if (!count) {
        engine::malformedLevel(*this, button.path() + " has no first child with a Text for its ammunition");
        return;
    }
    count->text = std::to_string(ammo);
}

void ButtonController::AmmoCountUpdate() {
    gunScript* g = gun();
    if (!g) {
        engine::malformedLevel(*this, "no gun to read the ammunition from");
        return;
    }
    for (engine::GameObject* button : GunButtons) {
        if (!button) continue;
        // By the button's name; the pistol and unknown names show none.
        for (const level::WeaponButton& row : level::kWeaponButtons) {
            if (button->name() == row.name) {
                // `row.ammo` is a pointer to a gunScript member, and `g->*row.ammo` reads that
                // weapon's count from the gun. A null pointer means the weapon has no count, and
                // its button is left untouched.
                if (row.ammo) showAmmo(*button, g->*row.ammo);
                break;
            }
        }
    }
    if (GranadeButtons) showAmmo(*GranadeButtons, g->Ammo_Granade);
    else engine::malformedLevel(*this, "GranadeButtons is not set");
}

void ButtonController::pause() {
    if (!GameOverScreenObject) {
        engine::malformedLevel(*this, "no game-over screen to open");
        return;
    }
    GameOverScreenObject->setActive(true);
}

// Moves one place back in the cycle. With seven weapon buttons, 3 becomes 2 and 0 becomes -1, the
// grenade. From -1 the range test sets 7 first and the decrement gives 6, so the same line makes
// the normal wrap and the re-entry from bad values.
void ButtonController::stepLeft() {
    const int count = static_cast<int>(GunButtons.size());
    // Anything outside the cycle (bad level data) re-enters it from the grenade's side.
    if (currentSelectedWeapon < 0 || currentSelectedWeapon > count) currentSelectedWeapon = count;
    --currentSelectedWeapon;
}

// Moves one place forward. With seven weapon buttons, 6 becomes -1, the grenade, and -1 becomes 0.
// With an empty list the position stays at -1, since -1 >= 0 - 1 holds.
void ButtonController::stepRight() {
    const int count = static_cast<int>(GunButtons.size());
    if (currentSelectedWeapon >= count - 1 || currentSelectedWeapon < -1) currentSelectedWeapon = -1;
    else ++currentSelectedWeapon;
}

void ButtonController::switchWeapon(bool right) {
    // One lap of the cycle visits every weapon button and the grenade button once; past it there is
    // nothing enabled to find, and the arrows leave the weapon as it is.
    const int start = currentSelectedWeapon;
    // With seven weapon buttons a lap is eight steps, and the eighth lands on the starting
    // position again. So when the current button is the only enabled one, it is found and clicked
    // once more.
    const int lap = static_cast<int>(GunButtons.size()) + 1;
    bool found = false;
    for (int steps = 0; steps < lap && !found; ++steps) {
        right ? stepRight() : stepLeft();
        found = CheckIfCanWeaponSelect();
    }
    // Drops the pending reset of the tap that led here; left to run, it could clear the first tap
    // of the next pair too early.
    cancelInvoke(&ButtonController::ResetDoubleTap);
    if (!found) {
        // The search moved the field itself, so the old position has to be put back when no button
        // was enabled.
        currentSelectedWeapon = start;
        ResetDoubleTap();
        return;
    }
    engine::Log::get().info("SWITCH");
    if (auto* click = getComponent<engine::AudioSource>()) {
        click->stop();
        click->play();
    }
    // Needs no null test: `found` is true only if CheckIfCanWeaponSelect met an interactable
    // Button at this position.
    buttonOn(buttonAt(currentSelectedWeapon))->click();
    ResetDoubleTap();
}

bool ButtonController::screenOpen() const { return GameOverScreenObject && GameOverScreenObject->activeInHierarchy(); }

// Goes from kind to button through the table: a row must match the kind and also carry the
// button's name. The grenade is answered first because its button is not part of GunButtons.
engine::GameObject* ButtonController::buttonOfKind(std::string_view kind) const {
    if (kind == kGranade) return GranadeButtons;
    for (engine::GameObject* button : GunButtons) {
        if (!button) continue;
        for (const level::WeaponButton& row : level::kWeaponButtons) {
            if (row.kind == kind && button->name() == row.name) return button;
        }
    }
    return nullptr;
}

void ButtonController::markHeldWeapon() {
    if (!HeldWeaponMark) return;
    const gunScript* g = gun();
    // `marked_` is needed beside the comparison: a gun that starts with an empty weaponType would
    // equal the initial markedWeapon_, and the first placement would be skipped.
    if (!g || (marked_ && g->weaponType == markedWeapon_)) return;
    // Remembered before the button lookup, so a weapon without a button hides the mark once and is
    // not searched for again each frame.
    markedWeapon_ = g->weaponType;
    marked_ = true;
    engine::GameObject* button = buttonOfKind(markedWeapon_);
    if (!button) {
        HeldWeaponMark->setActive(false);
        return;
    }
    if (HeldWeaponMark->transform().parent() != &button->transform()) {
        // Last child: the ammunition count stays the button's first child, and the mark is drawn over it.
        HeldWeaponMark->transform().setParent(&button->transform(), false);
    }
    HeldWeaponMark->setActive(true);
}

void ButtonController::fireControl() {
    engine::Input& input = engine::Input::get();
    const bool fireDown = input.getKeyDown(engine::Key::JoystickButton0) || input.getKeyDown(engine::Key::Space);
    const bool fireUp = input.getKeyUp(engine::Key::JoystickButton0) || input.getKeyUp(engine::Key::Space);
    const bool fireHeld = input.getKey(engine::Key::JoystickButton0) || input.getKey(engine::Key::Space);
    // The press that submitted the screen's Resume closed it earlier in this very frame.
    if (screenOpen() || screenWasOpen_) return;
    // True when a press was passed on but the key is now up with no release event in this frame,
    // as happens when the release fell into a frame that returned above.
    const bool releasedUnseen = fireHeld_ && !fireHeld && !fireUp;
    if (!fireDown && !fireUp && !releasedUnseen) return;
    gunScript* g = gun();
    if (!g) {
        engine::malformedLevel(*this, "no gun for the fire control");
        return;
    }
    if (releasedUnseen) {
        g->ButtonTriggerUp();
        fireHeld_ = false;
    }
    // The press goes before the release, so a tap that starts and ends within one frame reaches
    // the gun as a full pull and leaves fireHeld_ false.
    if (fireDown) {
        g->ButtonTriggerDown();
        fireHeld_ = true;
    }
    if (fireUp) {
        g->ButtonTriggerUp();
        fireHeld_ = false;
    }
}

void ButtonController::weaponKeys() {
    engine::Input& input = engine::Input::get();
    // With seven weapon buttons, key 1 gives index 0, key 7 gives 6 and key 8 gives -1. With five,
    // key 6 gives -1, and keys 7 and 8 give -2, for which buttonAt returns null, so they do
    // nothing.
    for (int i = 0; i < kNumberKeys; ++i) {
        if (!input.getKeyDown(engine::Key::Alpha1 + i)) continue;
        // The keys follow the cycle's order, the grenade button after the last weapon button.
        const int index = i < static_cast<int>(GunButtons.size()) ? i : (i == static_cast<int>(GunButtons.size()) ? -1 : -2);
        engine::Button* b = buttonOn(buttonAt(index));
        // A disabled button refuses its click, as under a finger; the steps then go on from where they were.
        if (b && b->click()) currentSelectedWeapon = index;
    }
    if (input.getKeyDown(engine::Key::Q)) switchWeapon(false);
    if (input.getKeyDown(engine::Key::E)) switchWeapon(true);
}

void ButtonController::update() {
    engine::Input& input = engine::Input::get();
    // The open screen's own navigation takes the arrows; they must not switch weapons under it. The
    // keyboard's arrows only walk: turning towards a zombie must not change the weapon.
    const bool arrows = !screenOpen();
    if (arrows) weaponKeys();
    if (arrows && input.getKeyUp(engine::Key::LeftArrow) && input.keySource(engine::Key::LeftArrow) != engine::KeySource::Keyboard) {
        if (tappedOnceLeft) {
            switchWeapon(false);
        } else {
            tappedOnceLeft = true;
            tappedOnceRight = false;
            invoke(&ButtonController::ResetDoubleTap, kDoubleTapWindow);
        }
    }
    if (arrows && input.getKeyUp(engine::Key::RightArrow) && input.keySource(engine::Key::RightArrow) != engine::KeySource::Keyboard) {
        if (tappedOnceRight) {
            switchWeapon(true);
        } else {
            tappedOnceRight = true;
            tappedOnceLeft = false;
            invoke(&ButtonController::ResetDoubleTap, kDoubleTapWindow);
        }
    }
    if (input.getKeyDown(engine::Key::B) || input.getKeyDown(engine::Key::Escape) || input.getKeyDown(engine::Key::Menu)) {
        pause();
        engine::Log::get().info("pausemenuhere");
    }
    fireControl();
    screenWasOpen_ = screenOpen();
    markHeldWeapon();
    if (upgradesWaiting_ > 0 && UpgradeText && !upgradeShowing()) {
        showUpgrade(upgradeQueue_.front());
        // The shown message's room goes behind the ones still waiting, its capacity kept.
        std::rotate(upgradeQueue_.begin(), upgradeQueue_.begin() + 1,
                    upgradeQueue_.begin() + static_cast<std::ptrdiff_t>(upgradesWaiting_));
        --upgradesWaiting_;
    }
}
