// The menu side of GameController: panels, balance, carousel, sound, side screens, the rating prompt, and
// the declaration of the whole class for level data (so every field's type is included here).
#include "frontend/GameController.h"

#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/UrlOpener.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frontend/_GLOBAL.h"
#include "services/Deployment.h"
#include "services/PreferenceKeys.h"
#include "services/PreferenceStore.h"

namespace {

// The comparison is strict: a balance of 250 opens no prompt, 251 does.
constexpr int kRatingPromptAbove = 250;        // balance above which the rating prompt opens on start
// One level's step of 51 degrees (seven levels) takes about 2.5 seconds at this speed.
constexpr float kCarouselSpeed = 20.0f;        // [degrees per second of game time]
// Tied to the speed: the window spans 2 degrees, one on either side of the target, which the
// carousel crosses in 0.1 seconds. Raising the speed or narrowing the window makes it easier for a
// slow frame to step over it.
constexpr float kCarouselWindow = 1.0f;        // the turn stops once this close to its target [degrees]
const glm::vec3 kCharacterFacing{0.0f, 125.0f, 0.0f};   // the menu model looking past the carousel

// Does nothing without an event system; the `select` that follows in the panel operations is the
// one that reports it.
void clearSelection() {
    if (engine::EventSystem* es = engine::EventSystem::current()) es->clearSelection();
}

// A null panel is passed over without a log entry, so the rest of a panel switch still runs.
void setShown(engine::GameObject* panel, bool shown) {
    if (panel) panel->setActive(shown);
}

}  // namespace

// The strings are the names level data uses, so a member can be renamed freely while its string
// has to stay. The five panels and the carousel are marked required; the other references may be
// absent, hence the null tests before they are used below.
void GameController::describe(engine::Schema<GameController>& s) {
    s.inherit<engine::Behaviour>();
    s.field("MainButtons", &GameController::MainButtons).required()
        .field("SettingButtons", &GameController::SettingButtons).required()
        .field("PlayMenuButtons", &GameController::PlayMenuButtons).required()
        .field("CharacterButtons", &GameController::CharacterButtons).required()
        .field("LevelButtons", &GameController::LevelButtons).required()
        .field("MainButtonDefault", &GameController::MainButtonDefault)
        .field("SettingButtonDefault", &GameController::SettingButtonDefault)
        .field("PlayMenuButtonDefault", &GameController::PlayMenuButtonDefault)
        .field("CharacterButtonDefault", &GameController::CharacterButtonDefault)
        .field("LevelButtonDefault", &GameController::LevelButtonDefault)
        .field("CreditAmmount", &GameController::CreditAmmount)
        .field("AudioButton", &GameController::AudioButton)
        .field("MuteButton", &GameController::MuteButton)
        .field("UnMuteButton", &GameController::UnMuteButton)
        .field("Character", &GameController::Character)
        .field("GameCarrosel", &GameController::GameCarrosel).required()
        .field("RotateAmmount", &GameController::RotateAmmount)
        .field("rotating", &GameController::rotating)
        .field("direction", &GameController::direction)
        .field("MerchUrl", &GameController::MerchUrl)
        .field("LevelCost", &GameController::LevelCost)
        .field("CharacterCostumes", &GameController::CharacterCostumes)
        .field("CharacterCostumesCost", &GameController::CharacterCostumesCost)
        .field("Hairs", &GameController::Hairs)
        .field("HairsCost", &GameController::HairsCost)
        .field("MaxLevel", &GameController::MaxLevel)
        .field("CurrentLevel", &GameController::CurrentLevel)
        .field("SelectedLevel", &GameController::SelectedLevel)
        .field("CurrentCostume", &GameController::CurrentCostume)
        .field("SelectedCostume", &GameController::SelectedCostume)
        .field("CurrentHair", &GameController::CurrentHair)
        .field("SelectedHair", &GameController::SelectedHair)
        .field("CurrentLevelCost", &GameController::CurrentLevelCost)
        .field("CurrentCostumeCost", &GameController::CurrentCostumeCost)
        .field("CurrentHairCost", &GameController::CurrentHairCost)
        .field("CostumeButton", &GameController::CostumeButton)
        .field("HairButton", &GameController::HairButton)
        .field("CharacterMaterial", &GameController::CharacterMaterial)
        .field("Hair", &GameController::Hair)
        .field("LevelTitle", &GameController::LevelTitle)
        .field("LevelNames", &GameController::LevelNames);
    // These strings are the names the operations are called by. As with the fields, changing one
    // cuts off whatever still uses the old name, while the method behind it may change its name.
    s.op("SettingsMenuSelect", &GameController::SettingsMenuSelect)
        .op("SettingsMenuReturn", &GameController::SettingsMenuReturn)
        .op("PlayMenuSelect", &GameController::PlayMenuSelect)
        .op("PlayMenuReturn", &GameController::PlayMenuReturn)
        .op("CharacterMenuSelect", &GameController::CharacterMenuSelect)
        .op("CharacterMenuReturn", &GameController::CharacterMenuReturn)
        .op("LevelMenuSelect", &GameController::LevelMenuSelect)
        .op("LevelMenuReturn", &GameController::LevelMenuReturn)
        .op("CharacterButtonsShow", &GameController::CharacterButtonsShow)
        .op("LevelButtonsShow", &GameController::LevelButtonsShow)
        .op("MenuButtonsShow", &GameController::MenuButtonsShow)
        .op("muteUnMuteAudio", &GameController::muteUnMuteAudio)
        .op("LoadShop", &GameController::LoadShop)
        .op("LoadHelp", &GameController::LoadHelp)
        .op("LoadCredits", &GameController::LoadCredits)
        .op("LoadLeaderboard", &GameController::LoadLeaderboard)
        .op("LoadAchievements", &GameController::LoadAchievements)
        .op("LoadRate", &GameController::LoadRate)
        .op("MerchShopOpen", &GameController::MerchShopOpen)
        .op("done", &GameController::done)
        .op("t", &GameController::t)
        .op("unlockItems", &GameController::unlockItems)
        .op("UnlockText", &GameController::UnlockText)
        .op("NextLevel", &GameController::NextLevel)
        .op("PreviousLevel", &GameController::PreviousLevel)
        .op("SelectLevel", &GameController::SelectLevel)
        .op("NextCostume", &GameController::NextCostume)
        .op("PreviousCostume", &GameController::PreviousCostume)
        .op("SelectCostume", &GameController::SelectCostume)
        .op("NextHair", &GameController::NextHair)
        .op("PreviousHair", &GameController::PreviousHair)
        .op("SelectHair", &GameController::SelectHair)
        .op("LoadLevel", &GameController::LoadLevel)
        .op("StringCreate", &GameController::StringCreate)
        .op("Restore", &GameController::Restore)
        .op("PostLoad", &GameController::PostLoad);
}

// Logs the fault with the object's path and nothing more: it does not stop the caller, which has
// to return or choose a fallback itself.
void GameController::malformed(std::string_view what) const {
    engine::Log::get().error("malformed menu: " + gameObject().path() + " (GameController): " + std::string(what));
}

// Works on the fields as the level filled them, so an address named there wins over the
// deployment's.
void GameController::onLoad() {
    // The address is a setting of the installation, not of the scene; level data may still name one.
    if (MerchUrl.empty()) MerchUrl = services::Deployment::get().merchUrl;
}

// The order matters in two places: the credits must be loaded before the balance is compared for
// the rating prompt, and the carousel's step must be set before `update` computes a target from
// it. As `rotating` starts out true, the first frames turn the carousel to the browsed level
// unless level data says otherwise.
void GameController::onStart() {
    menuStart();
    _GLOBAL::LOAD_GAME_CREDITS();
    // Keeps a MaxLevel of 0 from dividing by zero, and a negative one from giving a negative step.
    if (MaxLevel >= 1) {
        // Integer division on purpose: 7 levels stand 51 degrees apart, not 51.43.
        RotateAmmount = static_cast<float>(360 / MaxLevel);
    } else {
        malformed("MaxLevel is " + std::to_string(MaxLevel) + ", below 1; the carousel stays still");
        // With a step of 0 the target angle is 0 whichever level is browsed.
        RotateAmmount = 0.0f;
    }
    select(MainButtonDefault, "MainButtonDefault");
    // Uses the same exact comparison as `muteUnMuteAudio`, so icon and toggle agree: at a volume
    // of 0.5 the muted icon shows, and the next toggle goes to full.
    showAudioIcon(engine::AudioSystem::get().globalVolume() == 1.0f ? MuteButton : UnMuteButton);
    if (_GLOBAL::GAME_CREDITS > kRatingPromptAbove) LoadRate();
}

// Refreshes the texts first, because the carousel part returns early once the turn has ended.
// Reading the balance again each frame means a change made on a screen loaded on top shows up here
// without any notice being sent.
void GameController::update() {
    if (CreditAmmount) CreditAmmount->text = std::to_string(_GLOBAL::GAME_CREDITS);
    // An index without a name leaves the title as it was; the sign is tested before the cast,
    // which would turn -1 into a huge index.
    if (LevelTitle && CurrentLevel >= 0 && static_cast<std::size_t>(CurrentLevel) < LevelNames.size()) {
        LevelTitle->text = LevelNames[static_cast<std::size_t>(CurrentLevel)];
    }
    // With seven levels, level 3 stands at 3 * 51 = 153 degrees. Index 7, which `PreviousLevel`
    // can reach, gives 357, still inside the reported range of 0 to 360.
    const glm::vec3 target(0.0f, RotateAmmount * static_cast<float>(CurrentLevel), 0.0f);
    // After arrival the carousel is left alone until `rotating` is set again.
    if (!rotating || !GameCarrosel) return;
    engine::Animator* animator = Character ? Character->getComponent<engine::Animator>() : nullptr;
    if (animator) animator->setBool("run", true);
    engine::Transform& carousel = GameCarrosel->transform();
    // Measured before this frame's turn, on the angles as reported (0..360): past 360 the reading wraps
    // to small values, and a long frame can step over the window and go round once more.
    const glm::vec3 offset = carousel.eulerAngles() - target;
    // The angles are compared as plain numbers, not around the circle: a reading of 359 against a
    // target of 0 counts as 359 degrees away, so the carousel turns on until the reading wraps. An
    // offset in x or z counts too, not just the one about y.
    const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    const float step = engine::Time::get().deltaTime() * kCarouselSpeed;
    // Multiplying on the right turns about the carousel's own axes. At 60 frames per second a step
    // is 20 / 60, about 0.33 degrees. The turn follows `direction`, whichever side the target lies
    // on, and a `direction` longer than 1 would also speed it up.
    carousel.setLocalRotation(carousel.localRotation() * engine::Transform::fromEuler(direction * step));
    if (distance < kCarouselWindow) {
        if (animator) animator->setBool("run", false);
        // Overwrites the step just made with the exact target, so the remainder of up to a degree
        // does not add up from level to level.
        carousel.setEulerAngles(target);
        // The model gets its fixed facing back at the end of the turn, not during it.
        if (Character) Character->transform().setEulerAngles(kCharacterFacing);
        rotating = false;
    }
}

// `what` is the field's name in level data, so the log entry says which reference to set. Without
// an event system the selection is skipped, and the panels already switched stay switched.
void GameController::select(engine::GameObject* button, const char* what) {
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es) {
        malformed("no event system to select " + std::string(what));
        return;
    }
    if (!button) malformed(std::string(what) + " is not set");
    es->setSelected(button);
}

// Hides the old panel before showing the new one, so the two do not overlap, and selects last,
// when the panel that holds the button is already active.
void GameController::switchPanel(engine::GameObject* hide, engine::GameObject* show, engine::GameObject* button,
                                 const char* what) {
    setShown(hide, false);
    setShown(show, true);
    select(button, what);
}

void GameController::SettingsMenuSelect() {
    // Cleared before the switch, so the selection does not rest on a button of the panel about to
    // be hidden. The other panel operations begin the same way.
    clearSelection();
    switchPanel(MainButtons, SettingButtons, SettingButtonDefault, "SettingButtonDefault");
}

void GameController::SettingsMenuReturn() {
    clearSelection();
    switchPanel(SettingButtons, MainButtons, MainButtonDefault, "MainButtonDefault");
}

void GameController::PlayMenuSelect() {
    clearSelection();
    switchPanel(MainButtons, PlayMenuButtons, PlayMenuButtonDefault, "PlayMenuButtonDefault");
}

void GameController::PlayMenuReturn() {
    clearSelection();
    switchPanel(PlayMenuButtons, MainButtons, MainButtonDefault, "MainButtonDefault");
}

void GameController::CharacterMenuSelect() {
    clearSelection();
    switchPanel(PlayMenuButtons, CharacterButtons, CharacterButtonDefault, "CharacterButtonDefault");
    // The model wears the chosen items on entry, so there is nothing to buy until the player browses.
    if (CurrentCostumeCost) CurrentCostumeCost->text.clear();
    if (CurrentHairCost) CurrentHairCost->text.clear();
    // Disabled along with the emptied prices, so that no purchase can be started from these
    // buttons while no price is shown.
    if (CostumeButton) CostumeButton->interactable = false;
    if (HairButton) HairButton->interactable = false;
}

void GameController::CharacterMenuReturn() {
    clearSelection();
    // Runs before the switch, while the character panel is still shown and nothing on the play
    // panel is selected yet.
    characterCommit();
    switchPanel(CharacterButtons, PlayMenuButtons, PlayMenuButtonDefault, "PlayMenuButtonDefault");
}

void GameController::LevelMenuSelect() {
    clearSelection();
    setShown(PlayMenuButtons, false);
    setShown(LevelButtons, true);
    // Set between showing the panel and selecting its button, which is why `switchPanel` is not
    // used here. A price of 500 shows the box; 0, an unlocked level, hides it.
    showPriceBox(priceAt(LevelCost, CurrentLevel, "LevelCost") != 0);
    select(LevelButtonDefault, "LevelButtonDefault");
}

void GameController::LevelMenuReturn() {
    clearSelection();
    levelCommit();
    switchPanel(LevelButtons, PlayMenuButtons, PlayMenuButtonDefault, "PlayMenuButtonDefault");
}

void GameController::CharacterButtonsShow() { setShown(CharacterButtons, true); }
void GameController::LevelButtonsShow() { setShown(LevelButtons, true); }
void GameController::MenuButtonsShow() { setShown(MainButtons, true); }

// The icon is assigned unchecked, so an unset `MuteButton` or `UnMuteButton` leaves the image
// without a sprite.
void GameController::showAudioIcon(engine::Sprite* icon) {
    if (!AudioButton) {
        malformed("AudioButton is not set");
        return;
    }
    AudioButton->sprite = icon;
}

void GameController::muteUnMuteAudio() {
    engine::AudioSystem& audio = engine::AudioSystem::get();
    // Only exactly 1 counts as sound on: any other volume is taken as muted and goes back to full.
    if (audio.globalVolume() == 1.0f) {
        // The icon shows the state being entered, not the one being left.
        showAudioIcon(UnMuteButton);
        audio.setGlobalVolume(0.0f);
    } else {
        showAudioIcon(MuteButton);
        audio.setGlobalVolume(1.0f);
    }
    // The volume was just set to 0 or 1, so the cast to int drops no fraction.
    engine::Log::get().info("Volume " + std::to_string(static_cast<int>(audio.globalVolume())));
}

void GameController::loadOnTop(std::string_view scene) {
    engine::SceneManager& scenes = engine::Engine::current().scenes();
    // A scene that is not part of the game yet is refused here, before anything else is touched.
    if (scenes.buildIndexOf(scene) < 0) {
        engine::Log::get().warning(std::string(scene) + " is not in the build list; not loaded");
        return;
    }
    // Additive loading keeps the menu loaded underneath, with its panels and browsed items as they
    // are.
    scenes.loadScene(scene, engine::LoadMode::Additive);
}

void GameController::LoadShop() { loadOnTop("Shop"); }
void GameController::LoadHelp() { loadOnTop("Help"); }
void GameController::LoadCredits() { loadOnTop("Credits"); }
void GameController::LoadLeaderboard() { loadOnTop("Leaderboard"); }
void GameController::LoadAchievements() { loadOnTop("Achievements"); }

void GameController::LoadRate() {
    // A missing key reads as 0, so a player who has never been recorded as having rated gets the
    // prompt. The balance is not checked here but in `onStart`; called by name, this opens the
    // prompt at any balance.
    if (services::PreferenceStore::instance().getInt(services::keys::HasRated, 0) != 0) return;
    loadOnTop("RateThisGame");
}

// The address was settled in `onLoad`. If it is empty there too, it goes to the opener as it is,
// and a refusal ends in a warning while the menu carries on.
void GameController::MerchShopOpen() {
    std::string error;
    if (!engine::UrlOpener::current().open(MerchUrl, &error)) {
        engine::Log::get().warning("merchandise page not opened: " + error);
    }
}

void GameController::done(bool flag) { engine::Log::get().info(flag ? "true" : "false"); }

// The parameter is unnamed because its value is ignored; it stays in the signature for callers
// that pass a flag.
void GameController::t(bool /*flag*/) { engine::Log::get().info("Done"); }
