// The progression side of GameController: levels, costumes and hair styles, their prices and unlocks.
#include "frontend/GameController.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "frontend/_GLOBAL.h"
#include "services/GameService.h"
#include "services/GameState.h"
#include "services/PreferenceKeys.h"

namespace {

// The backward cycle of the levels wraps to this index whatever `MaxLevel` says; with eight levels the
// two cycles agree.
constexpr int kLastLevelBackwards = 7;
// Euler angles that `NextLevel` and `PreviousLevel` put on `Character`.
const glm::vec3 kFacingForward{0.0f, 125.0f, 0.0f};    // the menu model running with the carousel
const glm::vec3 kFacingBackward{0.0f, -45.0f, 0.0f};   // and against it

/// A stored choice, or 0 when there is none or it lies outside its list (an older, longer list).
int storedIndex(std::string_view key, std::size_t count) {
    if (!services::GameState::hasKey(key)) return 0;
    const int stored = services::GameState::getInt(key);
    // With a list of 5, a stored 4 is kept, while 5 or -1 is logged and gives 0. The stored value
    // itself is left as it is.
    if (stored < 0 || static_cast<std::size_t>(stored) >= count) {
        engine::Log::get().warning("stored " + std::string(key) + " " + std::to_string(stored) +
                                   " is outside its list of " + std::to_string(count) + "; 0 is shown");
        return 0;
    }
    return stored;
}

void setInteractable(engine::Button* button, bool interactable) {
    if (button) button->interactable = interactable;
}

}  // namespace

// An index outside the list is reported through `malformed` and priced 0, which the Select and
// commit methods take as already unlocked. `what` only names the list in that report.
int GameController::priceAt(const std::vector<int>& prices, int index, const char* what) const {
    if (index < 0 || static_cast<std::size_t>(index) >= prices.size()) {
        malformed(std::string(what) + " has no entry " + std::to_string(index));
        return 0;
    }
    return prices[static_cast<std::size_t>(index)];
}

// An index outside the list is reported and gives null, which `showHair` then puts on the filter
// like any other mesh.
engine::Mesh* GameController::hairAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= Hairs.size()) {
        malformed("Hairs has no entry " + std::to_string(index));
        return nullptr;
    }
    return Hairs[static_cast<std::size_t>(index)];
}

// Price 0 stands for unlocked and becomes a single blank; any other price becomes its digits, so
// 250 gives "250".
std::string GameController::UnlockText(int txt) { return txt == 0 ? std::string(" ") : std::to_string(txt); }

// Changes the texture on the material itself, so whatever is drawn with `CharacterMaterial`
// follows. It leaves `CurrentCostume` and `SelectedCostume` alone, which lets both the browsing
// and the commit methods call it.
void GameController::showCostume(int index) {
    if (!CharacterMaterial) {
        malformed("CharacterMaterial is not set");
        return;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= CharacterCostumes.size()) {
        malformed("CharacterCostumes has no entry " + std::to_string(index));
        return;
    }
    CharacterMaterial->mainTexture = CharacterCostumes[static_cast<std::size_t>(index)];
}

void GameController::showHair(engine::Mesh* mesh) {
    engine::MeshFilter* filter = Hair ? Hair->getComponent<engine::MeshFilter>() : nullptr;
    if (!filter) {
        malformed("Hair is not set or has no MeshFilter");
        return;
    }
    filter->mesh = mesh;
}

// The button can be pressed only while the browsed costume still has a price. A missing text is
// skipped and the button is still updated.
void GameController::showCostumePrice() {
    const int price = priceAt(CharacterCostumesCost, CurrentCostume, "CharacterCostumesCost");
    if (CurrentCostumeCost) CurrentCostumeCost->text = UnlockText(price);
    setInteractable(CostumeButton, price != 0);
}

void GameController::showHairPrice() {
    const int price = priceAt(HairsCost, CurrentHair, "HairsCost");
    if (CurrentHairCost) CurrentHairCost->text = UnlockText(price);
    setInteractable(HairButton, price != 0);
}

// The box is the parent object of the price text, so switching it off hides the text along with
// it.
void GameController::showPriceBox(bool show) {
    engine::Transform* box = CurrentLevelCost ? CurrentLevelCost->transform().parent() : nullptr;
    if (!box) {
        malformed("CurrentLevelCost is not set or has no parent to serve as the price box");
        return;
    }
    box->gameObject().setActive(show);
}

void GameController::showLevelPrice() {
    const int price = priceAt(LevelCost, CurrentLevel, "LevelCost");
    if (CurrentLevelCost) CurrentLevelCost->text = UnlockText(price);
    showPriceBox(price != 0);
}

// The angle is computed from the level index instead of being added to the present one, so
// repeated calls land on the same spot: with `RotateAmmount` 45, level 3 gives 135.
void GameController::carouselToTarget() {
    if (GameCarrosel) {
        GameCarrosel->transform().setEulerAngles({0.0f, RotateAmmount * static_cast<float>(CurrentLevel), 0.0f});
    }
}

// Restores the stored choices, then the prices. `unlockItems` has to run before the two price
// calls, or items already bought would be shown with the price from the level data.
void GameController::menuStart() {
    // The Current index is the item being browsed and the Selected index the one chosen; both
    // start out equal.
    CurrentCostume = SelectedCostume = storedIndex(services::keys::CurrentCostume, CharacterCostumes.size());
    CurrentHair = SelectedHair = storedIndex(services::keys::CurrentHair, Hairs.size());
    showCostume(SelectedCostume);
    _GLOBAL::HAIR = hairAt(SelectedHair);
    showHair(_GLOBAL::HAIR);
    unlockItems();
    showCostumePrice();
    showHairPrice();
}

// Overwrites the price lists in place with the stored values. An item without a key keeps its
// listed price; `buy` stores 0, so a bought item reads as price 0 from then on.
void GameController::unlockItems() {
    auto apply = [](std::vector<int>& prices, std::string_view word) {
        for (std::size_t i = 0; i < prices.size(); ++i) {
            const std::string key = services::keys::itemKey(word, static_cast<int>(i));
            if (services::GameState::hasKey(key)) prices[i] = services::GameState::getInt(key);
        }
    };
    apply(HairsCost, services::keys::HairPrefix);
    apply(CharacterCostumesCost, services::keys::CostumePrefix);
    apply(LevelCost, services::keys::LevelPrefix);
}

void GameController::NextLevel() {
    if (Character) Character->transform().setEulerAngles(kFacingForward);
    // With `MaxLevel` 8, level 6 goes to 7 and level 7 wraps to 0.
    CurrentLevel = CurrentLevel < MaxLevel - 1 ? CurrentLevel + 1 : 0;
    // The index has already moved on here; `direction` and `rotating` only record that a turn is
    // under way and which way it goes. `PreviousLevel` sets the opposite sign.
    direction = {0.0f, 1.0f, 0.0f};
    rotating = true;
    showLevelPrice();
}

void GameController::PreviousLevel() {
    if (Character) Character->transform().setEulerAngles(kFacingBackward);
    CurrentLevel = CurrentLevel - 1 < 0 ? kLastLevelBackwards : CurrentLevel - 1;
    direction = {0.0f, -1.0f, 0.0f};
    rotating = true;
    showLevelPrice();
}

void GameController::NextCostume() {
    const int count = static_cast<int>(CharacterCostumes.size());
    // With 4 costumes, 2 goes to 3 and 3 wraps to 0. Only the browsed index moves; the choice
    // changes in `SelectCostume` or `characterCommit`.
    CurrentCostume = CurrentCostume < count - 1 ? CurrentCostume + 1 : 0;
    showCostume(CurrentCostume);   // a preview, locked or not
    showCostumePrice();
}

void GameController::PreviousCostume() {
    const int count = static_cast<int>(CharacterCostumes.size());
    // The mirror of `NextCostume`: with 4 costumes, 0 wraps to 3.
    CurrentCostume = CurrentCostume == 0 ? count - 1 : CurrentCostume - 1;
    showCostume(CurrentCostume);
    showCostumePrice();
}

void GameController::NextHair() {
    const int count = static_cast<int>(Hairs.size());
    CurrentHair = CurrentHair < count - 1 ? CurrentHair + 1 : 0;
    // A preview on the model only: `_GLOBAL::HAIR` keeps the chosen mesh, and `characterCommit`
    // uses it to undo the preview of a locked style.
    showHair(hairAt(CurrentHair));
    showHairPrice();
}

void GameController::PreviousHair() {
    const int count = static_cast<int>(Hairs.size());
    CurrentHair = CurrentHair <= 0 ? count - 1 : CurrentHair - 1;
    showHair(hairAt(CurrentHair));
    showHairPrice();
}

// Returns true once the item is paid for, and false after opening the shop when the credits fall
// short. The Select methods call it only after reading a price other than 0, which also means that
// `index` lies inside `prices`.
bool GameController::buy(std::vector<int>& prices, int index, std::string_view keyWord, const char* what) {
    const int price = priceAt(prices, index, what);
    // Credits equal to the price are enough: 500 credits buy an item at 500.
    if (_GLOBAL::GAME_CREDITS < price) {
        LoadShop();
        return false;
    }
    _GLOBAL::UPDATE_GAME_CREDITS(-price);
    // Both records are needed: the list entry unlocks the item for this menu at once, and the
    // stored 0 lets `unlockItems` do so at the next start.
    prices[static_cast<std::size_t>(index)] = 0;
    services::GameState::setInt(services::keys::itemKey(keyWord, index), 0);
    return true;
}

// Buys the browsed level if it has a price and makes it the selected one. When the purchase fails
// it returns early, so `SelectedLevel` and the price box stay as they were.
void GameController::SelectLevel() {
    const int i = CurrentLevel;
    const int price = priceAt(LevelCost, i, "LevelCost");
    engine::Log::get().info("Level " + std::to_string(i) + " costs " + std::to_string(price));
    if (price != 0) {
        if (!buy(LevelCost, i, services::keys::LevelPrefix, "LevelCost")) return;
        SelectedLevel = i;
        // Has to follow `buy`: the save string is built from the stored unlock keys, and `buy` has
        // just written the one for this level.
        StringCreate();
        select(LevelButtonDefault, "LevelButtonDefault");
    } else {
        SelectedLevel = i;
    }
    // The price text keeps its figure: the box around it is what hides.
    showPriceBox(priceAt(LevelCost, i, "LevelCost") != 0);
}

void GameController::SelectCostume() {
    const int i = CurrentCostume;
    if (priceAt(CharacterCostumesCost, i, "CharacterCostumesCost") != 0) {
        // On failure the choice stays unchanged, while the browsed costume remains on the model as
        // a preview.
        if (!buy(CharacterCostumesCost, i, services::keys::CostumePrefix, "CharacterCostumesCost")) return;
        SelectedCostume = i;
        showCostume(i);
        StringCreate();
        select(CharacterButtonDefault, "CharacterButtonDefault");
    } else {
        SelectedCostume = i;
        showCostume(i);
    }
    // The price is read again because `buy` may have set it to 0; the button then goes dead, and
    // the pad selection was moved off it above.
    setInteractable(CostumeButton, priceAt(CharacterCostumesCost, i, "CharacterCostumesCost") != 0);
}

void GameController::SelectHair() {
    const int i = CurrentHair;
    if (priceAt(HairsCost, i, "HairsCost") != 0) {
        // Bought but not yet worn into a level: leaving the panel makes it the choice.
        if (!buy(HairsCost, i, services::keys::HairPrefix, "HairsCost")) return;
        StringCreate();
        select(CharacterButtonDefault, "CharacterButtonDefault");
    } else {
        // An unlocked style is worn at once, but `SelectedHair`, the index that `LoadLevel`
        // stores, follows only in `characterCommit`.
        _GLOBAL::HAIR = hairAt(i);
        showHair(_GLOBAL::HAIR);
    }
    setInteractable(HairButton, priceAt(HairsCost, i, "HairsCost") != 0);
}

// Turns what was browsed into the choice, for costume and hair separately, where the price is 0.
// With costume 1 selected and a locked costume 3 browsed, the model goes back to 1 while
// `CurrentCostume` stays 3.
void GameController::characterCommit() {
    if (priceAt(CharacterCostumesCost, CurrentCostume, "CharacterCostumesCost") == 0) SelectedCostume = CurrentCostume;
    if (priceAt(HairsCost, CurrentHair, "HairsCost") == 0) {
        SelectedHair = CurrentHair;
        _GLOBAL::HAIR = hairAt(CurrentHair);
    }
    // A locked item browsed last stays the browsed one, so the next step continues from it.
    showCostume(SelectedCostume);
    showHair(_GLOBAL::HAIR);
}

// Unlike the character panel, a locked level does not stay browsed: `CurrentLevel` falls back to
// `SelectedLevel`, and the carousel is turned to match. This matters because `LoadLevel` builds
// the scene name from `CurrentLevel`.
void GameController::levelCommit() {
    if (priceAt(LevelCost, CurrentLevel, "LevelCost") == 0) SelectedLevel = CurrentLevel;
    else CurrentLevel = SelectedLevel;
    carouselToTarget();
}

void GameController::LoadLevel() {
    // Index 0 is the default look, so any other index counts as a changed costume or hair style.
    if (SelectedCostume != 0) services::GameService::get().UnlockAchievement(services::achievement::DressUp);
    if (SelectedHair != 0) services::GameService::get().UnlockAchievement(services::achievement::GotATrim);
    // Stored before the scene is looked up, so the choices are kept even when the level cannot be
    // loaded; `menuStart` reads them back.
    services::GameState::setInt(services::keys::CurrentCostume, SelectedCostume);
    services::GameState::setInt(services::keys::CurrentHair, SelectedHair);
    // Levels count from 0 here and scene names from 1: `CurrentLevel` 0 loads "Level1".
    const std::string scene = "Level" + std::to_string(CurrentLevel + 1);
    engine::SceneManager& scenes = engine::Engine::current().scenes();
    if (scenes.buildIndexOf(scene) < 0) {
        engine::Log::get().warning(scene + " is not in the build list; not loaded");
        return;
    }
    scenes.loadScene(scene);
}
