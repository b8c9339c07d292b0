#pragma once
// A small menu laid out as the shipped one is: the five panels with a default button each, the balance
// text, the mute icon with its two sprites, the carousel, the model with its hair and "run" animation,
// the level price box, the costume and hair price texts and buy buttons, eight levels, four costumes and
// four hair styles. Side screens that the test lists in `overlays` are in the build list as empty scenes.
// The preference store lives in a temporary folder; the game service and the web opener are doubles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/platform/UrlOpener.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frontend/GameController.h"
#include "frontend/_GLOBAL.h"
#include "services/GameService.h"
#include "services/GameState.h"
#include "services/PreferenceStore.h"

namespace menu_test {

/// Records what the game reports to the service.
class ServiceDouble : public services::GameService {
public:
    std::vector<std::string> achievements;
    void UnlockAchievement(std::string_view id) override { achievements.emplace_back(id); }
    void PostScore(std::string_view, std::int64_t) override {}
    bool IsPlayerSignedIn() override { return false; }
};

/// Records the addresses it is asked to open; opens nothing.
class OpenerDouble : public engine::UrlOpener {
public:
    std::vector<std::string> opened;
    bool open(std::string_view url, std::string*) override {
        opened.emplace_back(url);
        return true;
    }
};

class MenuScene : public ::testing::Test {
protected:
    /// `MaxLevel` of the menu.
    int maxLevel = 8;
    /// Balance in the store when the menu starts; < 0 for none.
    int storedCredits = 0;
    /// Side screens in the build list (empty scenes), beside "Menu" and Level1..Level8.
    std::vector<std::string> overlays = {"Shop", "Help", "Credits", "RateThisGame"};
    /// Runs after the store is ready and before the menu loads (stored unlocks and choices).
    std::function<void()> beforeLoad;

    void SetUp() override {
        dataHome = std::filesystem::temp_directory_path() /
                   ("horde-menu-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataHome);
        std::filesystem::create_directories(dataHome);
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        services::PreferenceStore::reset(dataHome / "prefs.db");
        services::GameService::set(&service);
        engine::UrlOpener::set(&opener);
        _GLOBAL::GAME_CREDITS = 0;
        _GLOBAL::HAIR = nullptr;
        if (storedCredits >= 0) services::GameState::setInt("GAME_CREDITS", storedCredits);
        if (beforeLoad) beforeLoad();

        std::string error;
        runController = engine::AnimatorController::fromJson(nlohmann::json::parse(R"({
            "name": "MenuCharacter",
            "parameters": [ {"name": "run", "type": "bool"} ],
            "states": [ {"name": "Idle", "duration": 1.0, "loop": true}, {"name": "Run", "duration": 0.7, "loop": true} ],
            "transitions": [ {"from": "Idle", "to": "Run", "conditions": [{"param": "run", "mode": "if"}]},
                             {"from": "Run", "to": "Idle", "conditions": [{"param": "run", "mode": "ifNot"}]} ] })"),
                                                           error);
        ASSERT_TRUE(runController) << error;
        for (int i = 0; i < 4; ++i) {
            costumes.push_back(std::make_unique<engine::Texture>());
            costumes.back()->setName("Costume" + std::to_string(i));
            hairs.push_back(std::make_unique<engine::Mesh>());
            hairs.back()->setName("Hair" + std::to_string(i));
        }

        e.log().setEcho(false);
        std::vector<std::string> build = {"Menu"};
        for (int i = 1; i <= 8; ++i) build.push_back("Level" + std::to_string(i));
        for (const std::string& o : overlays) build.push_back(o);
        e.scenes().setBuildList(build);
        for (const std::string& name : build) {
            if (name == "Menu") continue;
            e.scenes().registerScene(name, [](engine::Scene&, std::string&) { return true; });
        }
        e.scenes().registerScene("Menu", [&](engine::Scene& s, std::string&) {
            buildMenu(s);
            return true;
        });
        e.scenes().loadScene("Menu");
        frame();
    }

    void TearDown() override {
        engine::UrlOpener::set(nullptr);
        services::GameService::set(nullptr);
        services::PreferenceStore::reset();
        std::filesystem::remove_all(dataHome);
    }

    engine::GameObject* panel(engine::Scene& s, const std::string& name, engine::Ref<engine::GameObject>& defaultButton, bool active) {
        engine::GameObject* p = s.createObject(name);
        defaultButton = s.createObject(name + "Default", &p->transform());
        defaultButton->addComponent<engine::Button>();
        p->setActive(active);
        return p;
    }

    void buildMenu(engine::Scene& s) {
        engine::GameObject* events = s.createObject("EventSystem");
        events->addComponent<engine::EventSystem>();
        engine::GameObject* root = s.createObject("GameController");
        menu = &root->addComponent<GameController>();
        menu->MainButtons = panel(s, "MainButtons", menu->MainButtonDefault, true);
        menu->SettingButtons = panel(s, "SettingButtons", menu->SettingButtonDefault, false);
        menu->PlayMenuButtons = panel(s, "PlayMenuButtons", menu->PlayMenuButtonDefault, false);
        menu->CharacterButtons = panel(s, "CharacterButtons", menu->CharacterButtonDefault, false);
        menu->LevelButtons = panel(s, "LevelButtons", menu->LevelButtonDefault, false);
        menu->CreditAmmount = &s.createObject("Balance")->addComponent<engine::Text>();
        menu->AudioButton = &s.createObject("Sound")->addComponent<engine::Image>();
        menu->MuteButton = &muteIcon;
        menu->UnMuteButton = &unmuteIcon;

        carousel = s.createObject("Carousel");
        menu->GameCarrosel = carousel;
        character = s.createObject("MenuCharacter");
        character->addComponent<engine::Animator>().controller = runController.get();
        menu->Character = character;
        hair = s.createObject("Hair", &character->transform());
        hair->addComponent<engine::MeshFilter>();
        menu->Hair = hair;
        menu->CharacterMaterial = &material;

        priceBox = s.createObject("PriceBox", &menu->LevelButtons->transform());
        menu->CurrentLevelCost = &s.createObject("Price", &priceBox->transform())->addComponent<engine::Text>();
        menu->CurrentCostumeCost = &s.createObject("CostumePrice", &menu->CharacterButtons->transform())->addComponent<engine::Text>();
        menu->CurrentHairCost = &s.createObject("HairPrice", &menu->CharacterButtons->transform())->addComponent<engine::Text>();
        menu->CostumeButton = &s.createObject("BuyCostume", &menu->CharacterButtons->transform())->addComponent<engine::Button>();
        menu->HairButton = &s.createObject("BuyHair", &menu->CharacterButtons->transform())->addComponent<engine::Button>();

        menu->MaxLevel = maxLevel;
        menu->LevelCost = {0, 100, 200, 300, 400, 500, 600, 700};
        menu->CharacterCostumesCost = {0, 50, 80, 120};
        menu->HairsCost = {0, 30, 60, 90};
        for (auto& c : costumes) menu->CharacterCostumes.push_back(c.get());
        for (auto& h : hairs) menu->Hairs.push_back(h.get());
    }

    void frame(float dt = 1.0f / 60.0f) { e.frame(dt); }
    /// Runs an operation of the menu by its name for level data, as a button bound to it does.
    void press(const std::string& op) {
        const engine::OpInfo* info = menu->typeInfo().findOp(op);
        ASSERT_NE(info, nullptr) << op;
        info->call(*menu, {});
    }
    /// Frames of `dt` until the carousel stops turning [at most `limit` frames]; the frames run.
    int settle(float dt = 1.0f / 60.0f, int limit = 100000) {
        int n = 0;
        while (menu->rotating && n < limit) {
            frame(dt);
            ++n;
        }
        return n;
    }

    float carouselYaw() const { return carousel->transform().eulerAngles().y; }
    engine::Mesh* hairShown() const { return hair->getComponent<engine::MeshFilter>()->mesh; }
    engine::EventSystem& events() const { return *engine::EventSystem::current(); }
    bool loaded(const std::string& scene) { return e.scenes().getSceneByName(scene) != nullptr; }
    std::vector<std::string> logLines() { return e.log().drain(); }
    static bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Owned by the test and outliving the engine (declared after them).
    std::filesystem::path dataHome;
    ServiceDouble service;
    OpenerDouble opener;
    std::unique_ptr<engine::AnimatorController> runController;
    std::vector<std::unique_ptr<engine::Texture>> costumes;
    std::vector<std::unique_ptr<engine::Mesh>> hairs;
    engine::Sprite muteIcon, unmuteIcon;
    engine::Material material;

    engine::Engine e;
    GameController* menu = nullptr;
    engine::GameObject* carousel = nullptr;
    engine::GameObject* character = nullptr;
    engine::GameObject* hair = nullptr;
    engine::GameObject* priceBox = nullptr;
};

}  // namespace menu_test
