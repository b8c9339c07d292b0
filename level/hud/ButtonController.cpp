#include "level/hud/ButtonController.h"

#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "level/weapons/gunScript.h"
#include "level/hud/WeaponButtons.h"

namespace {

constexpr float kDoubleTapWindow = 0.5f;   // [s of game time]

engine::Button* buttonOn(engine::GameObject* o) { return o ? o->getComponent<engine::Button>() : nullptr; }

void malformed(const engine::GameObject& hud, const std::string& what) {
    engine::Log::get().error("malformed level: " + hud.path() + " (ButtonController): " + what);
}

}  // namespace

void ButtonController::describe(engine::Schema<ButtonController>& s) {
    s.inherit<engine::Behaviour>();
    s.field("GameOverScreenObject", &ButtonController::GameOverScreenObject)
        .field("GunButtons", &ButtonController::GunButtons)
        .field("GranadeButtons", &ButtonController::GranadeButtons)
        .field("Player", &ButtonController::Player)
        .field("UpgradeText", &ButtonController::UpgradeText)
        .field("currentSelectedWeapon", &ButtonController::currentSelectedWeapon)
        .field("tappedOnceLeft", &ButtonController::tappedOnceLeft)
        .field("tappedOnceRight", &ButtonController::tappedOnceRight);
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
    if (!GameOverScreenObject) malformed(gameObject(), "no active object named GameOver");
    Player = engine::GameObject::find("BulletSpawn");
    if (gunScript* g = gun()) g->setAmmoDisplay(&gameObject());
    else malformed(gameObject(), "no active object named BulletSpawn with a gunScript");

    if (engine::Button* first = buttonOn(GunButtons.empty() ? nullptr : GunButtons.front())) {
        if (engine::EventSystem* es = engine::EventSystem::current()) es->setSelected(&first->gameObject());
        else engine::Log::get().warning(gameObject().path() + ": no event system to select the first weapon button");
        first->interactable = true;
    } else {
        malformed(gameObject(), "GunButtons[0] is missing or carries no Button");
    }
    currentSelectedWeapon = 0;
}

gunScript* ButtonController::gun() const { return Player ? Player->getComponent<gunScript>() : nullptr; }

engine::GameObject* ButtonController::buttonAt(int index) const {
    if (index == -1) return GranadeButtons;
    if (index < 0 || index >= static_cast<int>(GunButtons.size())) return nullptr;
    return GunButtons[static_cast<std::size_t>(index)];
}

void ButtonController::WeaponSelect(int i) {
    engine::GameObject* button = buttonAt(i);
    if (!button) {
        malformed(gameObject(), "WeaponSelect(" + std::to_string(i) + "): no such button");
        return;
    }
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es) {
        engine::Log::get().warning(gameObject().path() + ": no event system to select " + button->path());
        return;
    }
    es->setSelected(button);
}

bool ButtonController::CheckIfCanWeaponSelect() {
    const engine::Button* b = buttonOn(buttonAt(currentSelectedWeapon));
    return b != nullptr && b->interactable;
}

void ButtonController::ResetDoubleTap() {
    tappedOnceLeft = false;
    tappedOnceRight = false;
}

void ButtonController::UpgradeUnlocked(std::string text) {
    if (!UpgradeText) {
        malformed(gameObject(), "UpgradeText is not set");
        return;
    }
    if (auto* label = UpgradeText->getComponent<engine::Text>()) label->text = std::move(text);
    else malformed(gameObject(), UpgradeText->path() + " (UpgradeText) carries no Text");
    if (auto* animator = UpgradeText->getComponent<engine::Animator>()) animator->setTrigger("Upgrade");
    else malformed(gameObject(), UpgradeText->path() + " (UpgradeText) carries no Animator");
}

void ButtonController::showAmmo(engine::GameObject& button, int ammo) {
    engine::Button* b = button.getComponent<engine::Button>();
    if (!b) {
        malformed(gameObject(), button.path() + " carries no Button");
        return;
    }
    b->interactable = ammo != 0;
    engine::Text* count = nullptr;
    if (button.transform().childCount() > 0) count = button.transform().child(0)->gameObject().getComponent<engine::Text>();
    if (!count) {
        malformed(gameObject(), button.path() + " has no first child with a Text for its ammunition");
        return;
    }
    count->text = std::to_string(ammo);
}

void ButtonController::AmmoCountUpdate() {
    gunScript* g = gun();
    if (!g) {
        malformed(gameObject(), "no gun to read the ammunition from");
        return;
    }
    for (engine::GameObject* button : GunButtons) {
        if (!button) continue;
        // By the button's name; the pistol and unknown names show none.
        for (const level::WeaponButton& row : level::kWeaponButtons) {
            if (button->name() == row.name) {
                if (row.ammo) showAmmo(*button, g->*row.ammo);
                break;
            }
        }
    }
    if (GranadeButtons) showAmmo(*GranadeButtons, g->Ammo_Granade);
    else malformed(gameObject(), "GranadeButtons is not set");
}

void ButtonController::pause() {
    if (!GameOverScreenObject) {
        malformed(gameObject(), "no game-over screen to open");
        return;
    }
    GameOverScreenObject->setActive(true);
}

void ButtonController::stepLeft() {
    const int count = static_cast<int>(GunButtons.size());
    // Anything outside the cycle (bad level data) re-enters it from the grenade's side.
    if (currentSelectedWeapon < 0 || currentSelectedWeapon > count) currentSelectedWeapon = count;
    --currentSelectedWeapon;
}

void ButtonController::stepRight() {
    const int count = static_cast<int>(GunButtons.size());
    if (currentSelectedWeapon >= count - 1 || currentSelectedWeapon < -1) currentSelectedWeapon = -1;
    else ++currentSelectedWeapon;
}

void ButtonController::switchWeapon(bool right) {
    // One lap of the cycle visits every weapon button and the grenade button once; past it there is
    // nothing enabled to find, and the arrows leave the weapon as it is.
    const int start = currentSelectedWeapon;
    const int lap = static_cast<int>(GunButtons.size()) + 1;
    bool found = false;
    for (int steps = 0; steps < lap && !found; ++steps) {
        right ? stepRight() : stepLeft();
        found = CheckIfCanWeaponSelect();
    }
    cancelInvoke(&ButtonController::ResetDoubleTap);
    if (!found) {
        currentSelectedWeapon = start;
        ResetDoubleTap();
        return;
    }
    engine::Log::get().info("SWITCH");
    if (auto* click = getComponent<engine::AudioSource>()) {
        click->stop();
        click->play();
    }
    buttonOn(buttonAt(currentSelectedWeapon))->click();
    ResetDoubleTap();
}

void ButtonController::update() {
    engine::Input& input = engine::Input::get();
    if (input.getKeyUp(engine::Key::LeftArrow)) {
        if (tappedOnceLeft) {
            switchWeapon(false);
        } else {
            tappedOnceLeft = true;
            tappedOnceRight = false;
            invoke(&ButtonController::ResetDoubleTap, kDoubleTapWindow);
        }
    }
    if (input.getKeyUp(engine::Key::RightArrow)) {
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
    const bool fireDown = input.getKeyDown(engine::Key::JoystickButton0) || input.getKeyDown(engine::Key::Space);
    const bool fireUp = input.getKeyUp(engine::Key::JoystickButton0) || input.getKeyUp(engine::Key::Space);
    if (fireDown || fireUp) {
        gunScript* g = gun();
        if (!g) {
            malformed(gameObject(), "no gun for the fire control");
            return;
        }
        if (fireDown) g->ButtonTriggerDown();
        if (fireUp) g->ButtonTriggerUp();
    }
}
