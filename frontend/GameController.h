#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class Image;
class Material;
class Mesh;
class Sprite;
class Text;
class Texture;
}  // namespace engine

// The one behaviour of the menu scene, on its root object "GameController". Its code is split by concern:
//
//   GameController_menu.cpp         the five panels, the balance text, the carousel, the mute toggle, the
//                                   side screens loaded on top, the rating prompt, the merchandise page
//   GameController_progression.cpp  levels, costumes and hair styles: browsing, buying, choosing, the
//                                   commits on leaving a panel, starting a level
//   GameController_saveString.cpp   the unlock save string sent to and read back from the account screen
//
// On start, in order: the menu start of the progression (chosen costume and hair, stored unlocks, prices),
// the wallet's load, the carousel's step, the main panel's default button, the mute icon, and the rating
// prompt while the balance is above 250. Prices of 0 mean unlocked. The costume reaches a level through
// `CharacterMaterial`, which the level's player shares; the hair through `_GLOBAL::HAIR`. Everything it
// points at is borrowed from its scene or the asset registry; a missing reference is a malformed menu:
// the step that needs it is logged and skipped.
class GameController : public engine::Behaviour {
    HORDE_TYPE(GameController)
public:
    // ---- Menu: panels, balance, carousel, sound.
    engine::Ref<engine::GameObject> MainButtons;             ///< The main panel. Level data, required.
    engine::Ref<engine::GameObject> SettingButtons;          ///< The settings panel. Level data, required.
    engine::Ref<engine::GameObject> PlayMenuButtons;         ///< The play panel. Level data, required.
    engine::Ref<engine::GameObject> CharacterButtons;        ///< The costume and hair panel. Level data, required.
    engine::Ref<engine::GameObject> LevelButtons;            ///< The level panel. Level data, required.
    engine::Ref<engine::GameObject> MainButtonDefault;       ///< Selected when the main panel opens. Level data.
    engine::Ref<engine::GameObject> SettingButtonDefault;    ///< Selected when the settings panel opens. Level data.
    engine::Ref<engine::GameObject> PlayMenuButtonDefault;   ///< Selected when the play panel opens. Level data.
    engine::Ref<engine::GameObject> CharacterButtonDefault;  ///< Selected when the character panel opens. Level data.
    engine::Ref<engine::GameObject> LevelButtonDefault;      ///< Selected when the level panel opens. Level data.
    engine::Ref<engine::Text> CreditAmmount;                 ///< Shows the balance, every frame. Level data.
    engine::Ref<engine::Image> AudioButton;                  ///< The mute toggle's icon. Level data.
    engine::Sprite* MuteButton = nullptr;                  ///< Icon while the sound is on. Level data.
    engine::Sprite* UnMuteButton = nullptr;                ///< Icon while muted. Level data.
    /// The menu's player model; its Animator has the bool "run", set while the carousel turns. Level data.
    engine::Ref<engine::GameObject> Character;
    engine::Ref<engine::GameObject> GameCarrosel;            ///< The level carousel. Level data, required.
    float RotateAmmount = 0.0f;                            ///< Carousel angle per level [degrees]; set on start.
    bool rotating = true;                                  ///< The carousel turns toward the browsed level.
    glm::vec3 direction{0.0f, 1.0f, 0.0f};                 ///< Axis the carousel turns about [its own axes].
    /// Web address of the merchandise page; the deployment's `merchUrl` when the level data leaves it empty.
    std::string MerchUrl;

    // ---- Progression: levels, costumes, hair styles. Prices in credits; 0 means unlocked.
    std::vector<int> LevelCost;                            ///< Price per level [>= MaxLevel and >= 8 entries]. Level data.
    std::vector<engine::Texture*> CharacterCostumes;       ///< Costume textures, index order. Level data.
    std::vector<int> CharacterCostumesCost;                ///< Price per costume [as many as textures]. Level data.
    std::vector<engine::Mesh*> Hairs;                      ///< Hair meshes, index order. Level data.
    std::vector<int> HairsCost;                            ///< Price per hair style [as many as meshes]. Level data.
    int MaxLevel = 7;                                      ///< Levels in the carousel's forward cycle [>= 1]. Level data.
    int CurrentLevel = 0;                                  ///< The level browsed (and shown by the carousel).
    int SelectedLevel = 0;                                 ///< The level chosen.
    int CurrentCostume = 0;                                ///< The costume browsed.
    int SelectedCostume = 0;                               ///< The costume chosen.
    int CurrentHair = 0;                                   ///< The hair style browsed.
    int SelectedHair = 0;                                  ///< The hair style chosen.
    /// Price of the browsed level; its parent object is the price box, shown only while that level is locked.
    engine::Ref<engine::Text> CurrentLevelCost;
    engine::Ref<engine::Text> CurrentCostumeCost;            ///< Price of the browsed costume. Level data.
    engine::Ref<engine::Text> CurrentHairCost;               ///< Price of the browsed hair style. Level data.
    engine::Ref<engine::Button> CostumeButton;               ///< Buys the browsed costume; interactable while locked.
    engine::Ref<engine::Button> HairButton;                  ///< Buys the browsed hair style; interactable while locked.
    /// The material whose main texture is the costume, shared with the level's player. Level data.
    engine::Material* CharacterMaterial = nullptr;
    engine::Ref<engine::GameObject> Hair;                    ///< The menu model's hair; its MeshFilter shows a style.
    /// Shows the name of the browsed level, every frame; optional (the carousel alone shows it without).
    engine::Ref<engine::Text> LevelTitle;
    std::vector<std::string> LevelNames;                   ///< Name per level, index order. Level data.

    // ---- Menu operations (GameController_menu.cpp).
    void SettingsMenuSelect();
    void SettingsMenuReturn();
    void PlayMenuSelect();
    void PlayMenuReturn();
    void CharacterMenuSelect();    ///< Also empties both price texts and disables both buy buttons.
    void CharacterMenuReturn();    ///< The character commit first.
    void LevelMenuSelect();        ///< Shows the price box only while the browsed level is locked.
    void LevelMenuReturn();        ///< The level commit first; the carousel jumps to its target.
    void CharacterButtonsShow();   ///< Shows the character panel; hides and selects nothing.
    void LevelButtonsShow();       ///< Shows the level panel; hides and selects nothing.
    void MenuButtonsShow();        ///< Shows the main panel; hides and selects nothing.
    /// Volume exactly 1 goes to 0, anything else to 1; the icon follows. Not stored.
    void muteUnMuteAudio();
    void LoadShop();               ///< "Shop" on top of the menu.
    void LoadHelp();               ///< "Help" on top of the menu.
    void LoadCredits();            ///< "Credits" on top of the menu.
    void LoadLeaderboard();        ///< "Leaderboard" (the world's top scores) on top of the menu.
    void LoadAchievements();       ///< "Achievements" (the player's) on top of the menu.
    void LoadRate();               ///< "RateThisGame" on top, only while "hasRated" reads 0.
    void MerchShopOpen();          ///< Opens `MerchUrl` in the browser.
    void done(bool flag);          ///< Logs the flag.
    void t(bool flag);             ///< Logs "Done".

    // ---- Progression operations (GameController_progression.cpp).
    void unlockItems();            ///< Copies the stored unlock keys into the price lists.
    /// " " for 0 (unlocked), else the price in decimal.
    std::string UnlockText(int txt);
    void NextLevel();
    void PreviousLevel();          ///< Wraps from 0 to the fixed 7.
    void SelectLevel();
    void NextCostume();
    void PreviousCostume();
    void SelectCostume();
    void NextHair();
    void PreviousHair();
    void SelectHair();
    void LoadLevel();              ///< Stores the choices and loads "Level<CurrentLevel + 1>" in place of the menu.

    // ---- Unlock save string (GameController_saveString.cpp).
    void StringCreate();           ///< Sends the unlocks through the account screen while logged in.
    void Restore();                ///< Asks the account screen for the saved unlocks; `PostLoad` repeats until applied.
    void PostLoad();               ///< Applies a loaded save string; ends the repeat once applied.

    /// The save string of the stored unlock keys for lists of these lengths: hair, costumes, levels.
    static std::string saveString(std::size_t hairs, std::size_t costumes, std::size_t levels);
    /// The indexes flagged "1" in each of the first three sections of `text` (hair, costumes, levels);
    /// false, with nothing filled, when it has fewer than three sections.
    static bool readSaveString(std::string_view text, std::vector<int>& hairs, std::vector<int>& costumes,
                               std::vector<int>& levels);

    static void describe(engine::Schema<GameController>& s);

protected:
    void onLoad() override;
    void onStart() override;
    void update() override;

private:
    // Menu helpers.
    void switchPanel(engine::GameObject* hide, engine::GameObject* show, engine::GameObject* select, const char* what);
    void select(engine::GameObject* button, const char* what);
    void loadOnTop(std::string_view scene);
    void showAudioIcon(engine::Sprite* icon);
    void malformed(std::string_view what) const;

    // Progression helpers.
    void menuStart();
    void characterCommit();
    void levelCommit();
    void showCostume(int index);
    void showHair(engine::Mesh* mesh);
    void showCostumePrice();
    void showHairPrice();
    void showLevelPrice();
    void showPriceBox(bool show);
    void carouselToTarget();
    /// Pays `price` when it can: true when bought; a short balance opens the shop instead.
    bool buy(std::vector<int>& prices, int index, std::string_view keyWord, const char* what);
    int priceAt(const std::vector<int>& prices, int index, const char* what) const;
    engine::Mesh* hairAt(int index) const;
};
