// The progression side of GameController: browsing, buying, choosing, the commits, starting a level.
#include <gmock/gmock.h>

#include "frontend/GameController.h"
#include "services/PreferenceKeys.h"
#include "tests/frontend/MenuScene.h"

using menu_test::MenuScene;
using services::GameState;

namespace {

// Checks how the menu moves through levels, costumes and hair styles, and what buying, choosing
// and starting a level leave behind. MenuScene loads its small menu and runs one frame before each
// test body, with a stored balance of 0. The tests then call the GameController, directly or by
// operation name through press, and read its fields, the model, the preference store and the
// scenes. A price of 0 means unlocked, so a purchase shows as a price that drops to 0.
class Browsing : public MenuScene {};

TEST_F(Browsing, LevelsWrapForwardAtMaxLevelAndBackwardToSeven) {
    struct Case { int maxLevel, from; bool next; int to; };
    // The two directions wrap by different rules: forward goes to 0 once the next index reaches
    // MaxLevel, backward from 0 goes to the fixed index 7. With MaxLevel 7, going forward from 6
    // gives 0, yet going back from 0 still gives 7.
    for (const Case& c : {Case{8, 7, true, 0}, Case{8, 0, false, 7}, Case{8, 3, true, 4}, Case{8, 3, false, 2},
                          Case{7, 6, true, 0}, Case{7, 0, false, 7}}) {
        menu->MaxLevel = c.maxLevel;
        menu->CurrentLevel = c.from;
        if (c.next) menu->NextLevel();
        else menu->PreviousLevel();
        EXPECT_EQ(menu->CurrentLevel, c.to) << "max " << c.maxLevel << " from " << c.from << (c.next ? " next" : " previous");
        EXPECT_TRUE(menu->rotating);
    }
}

TEST_F(Browsing, ALevelShowsItsPriceAndTheBoxOnlyWhileLocked) {
    menu->NextLevel();
    EXPECT_EQ(menu->CurrentLevelCost->text, "100");
    EXPECT_TRUE(priceBox->activeSelf());
    menu->PreviousLevel();
    EXPECT_EQ(menu->CurrentLevelCost->text, " ") << "a free level's price reads as one space";
    EXPECT_FALSE(priceBox->activeSelf());
}

TEST_F(Browsing, CostumesAndHairsWrapBothWays) {
    menu->PreviousCostume();
    EXPECT_EQ(menu->CurrentCostume, 3);
    menu->NextCostume();
    EXPECT_EQ(menu->CurrentCostume, 0);
    menu->PreviousHair();
    EXPECT_EQ(menu->CurrentHair, 3);
    EXPECT_EQ(hairShown(), hairs[3].get()) << "the browsed style shows on the model";
    menu->NextHair();
    EXPECT_EQ(menu->CurrentHair, 0);
    // A start of -2 must end on the last style, 3, so the wrap sets the index and does not add the
    // list size, which would give -3 + 4 = 1.
    menu->CurrentHair = -2;   // below 0 wraps too
    menu->PreviousHair();
    EXPECT_EQ(menu->CurrentHair, 3);
}

TEST_F(Browsing, UnlockTextIsASpaceForFree) {
    EXPECT_EQ(menu->UnlockText(0), " ");
    EXPECT_EQ(menu->UnlockText(250), "250");
    EXPECT_EQ(menu->UnlockText(-3), "-3");
}

TEST_F(Browsing, ALockedCostumeIsPreviewedAndTheChosenOneComesBackOnLeaving) {
    menu->PlayMenuSelect();
    menu->CharacterMenuSelect();
    menu->NextCostume();   // costume 1, locked
    EXPECT_EQ(material.mainTexture, costumes[1].get()) << "previewed though locked";
    EXPECT_EQ(menu->CurrentCostumeCost->text, "50");
    EXPECT_TRUE(menu->CostumeButton->interactable);
    menu->CharacterMenuReturn();
    EXPECT_EQ(material.mainTexture, costumes[0].get()) << "the chosen costume is worn again";
    EXPECT_EQ(menu->SelectedCostume, 0);
    EXPECT_EQ(menu->CurrentCostume, 1) << "the browsed index stays";
    menu->CharacterMenuSelect();
    menu->NextCostume();
    EXPECT_EQ(menu->CurrentCostume, 2) << "browsing goes on from the locked one";
}

struct BuyCase {
    const char* kind;
    const char* browse;
    const char* select;
    // A pointer to member, as the table is built before any menu exists; each test applies it to
    // its own menu.
    std::vector<int> GameController::*prices;
    const char* key;
    int price;
};

void PrintTo(const BuyCase& c, std::ostream* os) { *os << c.kind; }

// Each price must equal entry 1 of the matching list in MenuScene, because one browse step from
// index 0 lands on item 1.
const BuyCase kBuyCases[] = {
    {"level", "NextLevel", "SelectLevel", &GameController::LevelCost, "Level1", 100},
    {"costume", "NextCostume", "SelectCostume", &GameController::CharacterCostumesCost, "Costume1", 50},
    {"hair", "NextHair", "SelectHair", &GameController::HairsCost, "Hair1", 30},
};

class Buying : public MenuScene, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(Buying, ExactlyThePriceBuysAndLeavesZero) {
    const BuyCase& c = GetParam();
    _GLOBAL::UPDATE_GAME_CREDITS(c.price);
    press(c.browse);
    press(c.select);
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 0);
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(GameState::getInt("GAME_CREDITS", -1), 0);
    EXPECT_EQ((menu->*c.prices)[1], 0);
    EXPECT_TRUE(GameState::hasKey(c.key));
    EXPECT_EQ(GameState::getInt(c.key, -1), 0);
    EXPECT_FALSE(loaded("Shop"));
}

TEST_P(Buying, OneCreditShortAsksForTheShopAndChangesNothing) {
    const BuyCase& c = GetParam();
    _GLOBAL::UPDATE_GAME_CREDITS(c.price - 1);
    press(c.browse);
    // Taken after browsing, since browsing already puts the previewed costume on the material;
    // only what the select operation does is compared.
    const int level = menu->SelectedLevel, costume = menu->SelectedCostume, selectedHair = menu->SelectedHair;
    engine::Texture* worn = material.mainTexture;
    engine::Mesh* carried = _GLOBAL::HAIR;
    press(c.select);
    // The press only asks for the shop; the frame carries out the load.
    frame();
    EXPECT_TRUE(loaded("Shop"));
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, c.price - 1);
    EXPECT_EQ((menu->*c.prices)[1], c.price);
    EXPECT_FALSE(GameState::hasKey(c.key));
    EXPECT_EQ(menu->SelectedLevel, level);
    EXPECT_EQ(menu->SelectedCostume, costume);
    EXPECT_EQ(menu->SelectedHair, selectedHair);
    EXPECT_EQ(material.mainTexture, worn);
    EXPECT_EQ(_GLOBAL::HAIR, carried);
}

// The lambda turns the kind into the end of the test name, as in
// Kinds/Buying.ExactlyThePriceBuysAndLeavesZero/hair, so kinds must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, Buying, ::testing::ValuesIn(kBuyCases),
                         [](const auto& tested) { return std::string(tested.param.kind); });

TEST_F(Browsing, ABoughtLevelHidesThePriceBoxAndBecomesTheChoice) {
    _GLOBAL::UPDATE_GAME_CREDITS(1000);
    menu->LevelMenuSelect();
    menu->NextLevel();
    menu->NextLevel();
    // Drains what was logged so far, so the line found below comes from SelectLevel.
    logLines();
    menu->SelectLevel();
    EXPECT_TRUE(hasLine(logLines(), "Level 2 costs 200"));
    EXPECT_EQ(menu->SelectedLevel, 2);
    EXPECT_FALSE(priceBox->activeSelf());
    EXPECT_EQ(menu->CurrentLevelCost->text, "200") << "the text itself is left as it was";
    EXPECT_EQ(events().currentSelected(), menu->LevelButtonDefault);
}

TEST_F(Browsing, LeavingTheLevelPanelOnALockedLevelGoesBackToTheChosenOne) {
    menu->LevelMenuSelect();
    menu->NextLevel();
    menu->NextLevel();   // level 2, locked
    menu->LevelMenuReturn();
    EXPECT_EQ(menu->CurrentLevel, 0);
    EXPECT_NEAR(carouselYaw(), 0.0f, 1e-3f);
    menu->LevelCost[5] = 0;
    menu->LevelMenuSelect();
    menu->CurrentLevel = 5;
    menu->LevelMenuReturn();
    EXPECT_EQ(menu->SelectedLevel, 5) << "a free level browsed is the choice";
    // Eight levels share the circle at 45 degrees each, so level 5 stands at 5 * 45 = 225. No
    // frame has run, so the yaw cannot come from gradual turning.
    EXPECT_NEAR(carouselYaw(), 225.0f, 1e-3f) << "the carousel jumps to it at once";
}

TEST_F(Browsing, ABoughtHairStyleIsCarriedIntoTheLevelOnlyAfterThePanelIsLeft) {
    _GLOBAL::UPDATE_GAME_CREDITS(100);
    menu->PlayMenuSelect();
    menu->CharacterMenuSelect();
    menu->NextHair();
    menu->NextHair();   // hair 2 for 60
    // SelectHair only pays: 100 - 60 = 40, and the style becomes free. CharacterMenuReturn is what
    // then takes the browsed style as the choice.
    menu->SelectHair();
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 40);
    EXPECT_EQ(_GLOBAL::HAIR, hairs[0].get()) << "bought, not yet chosen";
    EXPECT_EQ(menu->SelectedHair, 0);
    EXPECT_FALSE(menu->HairButton->interactable);
    menu->CharacterMenuReturn();
    EXPECT_EQ(_GLOBAL::HAIR, hairs[2].get());
    EXPECT_EQ(hairShown(), hairs[2].get());
    EXPECT_EQ(menu->SelectedHair, 2);
    menu->LoadLevel();
    frame();
    EXPECT_EQ(GameState::getInt("CurrentHair"), 2);
    EXPECT_EQ(e.scenes().activeScene()->name(), "Level1");
    // ElementsAre matches the whole list: hair 2 brings GotATrim, while costume 0 brings nothing.
    EXPECT_THAT(service.achievements, ::testing::ElementsAre("GotATrim"));
}

TEST_F(Browsing, ABoughtCostumeIsWornAtOnce) {
    _GLOBAL::UPDATE_GAME_CREDITS(80);
    menu->NextCostume();
    menu->NextCostume();
    // Unlike hair, a bought costume becomes the choice within this call, so leaving the panel
    // later keeps it on.
    menu->SelectCostume();
    EXPECT_EQ(menu->SelectedCostume, 2);
    EXPECT_EQ(material.mainTexture, costumes[2].get());
    EXPECT_EQ(events().currentSelected(), menu->CharacterButtonDefault);
    menu->CharacterMenuReturn();
    EXPECT_EQ(material.mainTexture, costumes[2].get());
}

TEST_F(Browsing, LoadLevelStoresTheChoicesAndStartsTheBrowsedLevel) {
    menu->LevelCost[4] = 0;
    menu->CurrentLevel = 4;
    menu->SelectedCostume = 3;
    menu->LoadLevel();
    frame();
    // Scene names count from 1 and indexes from 0, so index 4 starts Level5.
    EXPECT_EQ(e.scenes().activeScene()->name(), "Level5");
    EXPECT_FALSE(loaded("Menu")) << "the level replaces the menu";
    EXPECT_EQ(GameState::getInt("CurrentCostume"), 3);
    EXPECT_EQ(GameState::getInt("CurrentHair", -1), 0);
    EXPECT_THAT(service.achievements, ::testing::ElementsAre("DressUp"));
}

TEST_F(Browsing, ALevelMissingFromTheBuildListIsNotLoaded) {
    e.scenes().setBuildList({"Menu", "Level1"});
    menu->CurrentLevel = 6;
    logLines();
    menu->LoadLevel();
    frame();
    EXPECT_TRUE(hasLine(logLines(), "Level7 is not in the build list; not loaded"));
    EXPECT_EQ(e.scenes().activeScene()->name(), "Menu");
}

class StoredChoices : public MenuScene {
protected:
    // Set in the constructor because SetUp runs the hook between preparing the store and loading
    // the menu; writes made in a test body would come after the menu start has read the store.
    StoredChoices() {
        beforeLoad = [] {
            GameState::setInt("CurrentCostume", 2);
            GameState::setInt("CurrentHair", 3);
            GameState::setInt("Costume2", 0);
            GameState::setInt("Hair3", 0);
            GameState::setInt("Level4", 0);
            GameState::setInt("Level40", 0);   // past the list: no effect
        };
    }
};

TEST_F(StoredChoices, TheMenuStartDressesTheModelAndAppliesTheUnlocks) {
    EXPECT_EQ(menu->CurrentCostume, 2);
    EXPECT_EQ(menu->SelectedCostume, 2);
    EXPECT_EQ(menu->SelectedHair, 3);
    EXPECT_EQ(material.mainTexture, costumes[2].get());
    EXPECT_EQ(_GLOBAL::HAIR, hairs[3].get());
    EXPECT_EQ(hairShown(), hairs[3].get());
    // The number in a key is the list index: Costume2 zeroes the 80 at index 2, Hair3 the 90 at
    // index 3, and Level4 the 400 at index 4, which is the level of scene Level5.
    EXPECT_EQ(menu->CharacterCostumesCost, (std::vector<int>{0, 50, 0, 120}));
    EXPECT_EQ(menu->HairsCost, (std::vector<int>{0, 30, 60, 0}));
    EXPECT_EQ(menu->LevelCost, (std::vector<int>{0, 100, 200, 300, 0, 500, 600, 700}));
    EXPECT_EQ(menu->CurrentCostumeCost->text, " ");
    EXPECT_FALSE(menu->CostumeButton->interactable);
    EXPECT_FALSE(GameState::hasKey("Level0")) << "a level free in the level data has no key";
}

class StoredChoiceOutsideTheList : public MenuScene {
protected:
    StoredChoiceOutsideTheList() {
        // The four costumes have indexes 0 to 3, so a stored 9 must be turned down before it is
        // used to index the list.
        beforeLoad = [] { GameState::setInt("CurrentCostume", 9); };
    }
};

TEST_F(StoredChoiceOutsideTheList, FallsBackToTheFirstCostume) {
    EXPECT_EQ(menu->SelectedCostume, 0);
    EXPECT_EQ(material.mainTexture, costumes[0].get());
}

}  // namespace
