#pragma once
// A small level for the HUD and the game-over screen, laid out as the real one is: the character with its
// gun and an inactive death child, the zombie pool with its spawner, the game-over screen (active in the
// data, hidden by the character on start), and the HUD with the event system, the click sound, the stick,
// the button panel with the seven weapon buttons, the grenade and pause buttons, and the upgrade message.
// The weapon buttons are bound to the gun's WeaponChange with their kind, as the level binds them. The
// game service is a double that records what reaches it; the preference store lives in a temporary folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Device.h"
#include "engine/input/Input.h"
#include "engine/render/Gradient.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/OnScreenStick.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiInputModule.h"
#include "level/hud/ButtonController.h"
#include "level/hud/ControlsHint.h"
#include "level/hud/GameOverScreen.h"
#include "level/hud/LowHealthVignette.h"
#include "level/hud/RunStats.h"
#include "level/hud/RunSummary.h"
#include "level/hud/WaveBanner.h"
#include "level/player/MainCharacterController.h"
#include "level/spawner/ZombieSpawner.h"
#include "level/weapons/gunScript.h"
#include "services/GameService.h"
#include "services/GameState.h"
#include "services/PreferenceStore.h"
#include "tests/support/Field.h"
#include "tests/support/GameServiceDouble.h"
#include "tests/support/TempFolder.h"
#include "level/hud/WeaponButtons.h"

namespace hud_test {

using testsupport::field;

constexpr float kStep = 1.0f / 50.0f;   // one frame = one physics step

/// The weapon buttons in cycling order with the kind each one's click chooses.
using level::kWeaponButtons;
using level::WeaponButton;

class HudScene : public ::testing::Test {
protected:
    /// Whether the level has the on-screen stick and the button panel (the screen must cope without).
    bool withControls = true;
    /// Whether the HUD's event system carries the UI input module (pad submit, pointers).
    bool withInputModule = false;
    /// Lifetime kills in the store when the level loads (the spawner reads them on start); < 0 for none.
    int storedKills = -1;
    /// Whether the level has the run's HUD: RunStats with its texts, the wave banner, the controls hint,
    /// and the run summary on the game-over screen.
    bool withRunHud = false;

    void SetUp() override {
        dataHome.asDataHome("prefs.db");

        std::string error;
        characterController = engine::AnimatorController::fromJson(nlohmann::json::parse(R"({
            "name": "Player",
            "parameters": [ {"name": "Speed", "type": "float"}, {"name": "Weapon", "type": "int"},
                            {"name": "Granade", "type": "trigger"}, {"name": "Dead", "type": "bool"} ],
            "states": [ {"name": "Idle", "duration": 1.0, "loop": true} ] })"), error);
        ASSERT_TRUE(characterController) << error;
        upgradeController = engine::AnimatorController::fromJson(nlohmann::json::parse(R"({
            "name": "UpgradeText",
            "parameters": [ {"name": "Upgrade", "type": "trigger"} ],
            "states": [ {"name": "Hidden", "duration": 1.0}, {"name": "Show", "duration": 2.0} ],
            "transitions": [ {"from": "Hidden", "to": "Show", "conditions": [{"param": "Upgrade", "mode": "if"}]},
                             {"from": "Show", "to": "Hidden", "exitTime": 1.0} ] })"), error);
        ASSERT_TRUE(upgradeController) << error;
        clickClip = std::make_unique<engine::AudioClip>();
        clickClip->length = 5.0f;
        colour = engine::Gradient::twoColor({1, 1, 1, 1}, {1, 1, 1, 0});

        e.log().setEcho(false);
        engine::Device::get().setModelName("PC");
        engine::Device::get().setUiMode(engine::UiMode::Normal);
        engine::Device::get().resetTelevisionTest();
        e.scenes().setBuildList({"Menu", "Level1"});
        e.scenes().registerScene("Menu", [](engine::Scene&, std::string&) { return true; });
        e.scenes().registerScene("Level1", [&](engine::Scene& s, std::string&) {
            ++builds;
            build(s);
            return true;
        });
        if (storedKills >= 0) services::GameState::setInt("ZombiesKilled", storedKills);
        e.scenes().loadScene("Level1");
        frame();
    }

    engine::Button& button(engine::Scene& s, const std::string& name, engine::GameObject* parent, const std::string& label) {
        engine::GameObject* o = s.createObject(name, parent ? &parent->transform() : nullptr);
        auto& b = o->addComponent<engine::Button>();
        s.createObject(name + "Label", &o->transform())->addComponent<engine::Text>().text = label;
        return b;
    }

    void build(engine::Scene& s) {
        character = s.createObject("Character");
        character->setTag("Player");
        character->addComponent<engine::Animator>().controller = characterController.get();
        player = &character->addComponent<MainCharacterController>();
        gunObject = s.createObject("BulletSpawn", &character->transform());
        gunObject->addComponent<engine::AudioSource>().playOnAwake = false;
        gunObject->addComponent<engine::ParticleSystem>().playOnAwake = false;
        gunObject->addComponent<engine::LineRenderer>().setEnabled(false);
        gun = &gunObject->addComponent<gunScript>();
        gun->PistolRayColour = gun->UziRayColour = gun->ShotGunRayColour = colour.get();
        s.createObject("Dead", &character->transform())->setActive(false);

        zombiePool = s.createObject("ZombiePool");
        spawner = &zombiePool->addComponent<ZombieSpawner>();

        gameOver = s.createObject("GameOver");
        screen = &gameOver->addComponent<GameOverScreen>();
        screen->Title = &s.createObject("Title", &gameOver->transform())->addComponent<engine::Text>();
        screen->HighestCombo = &s.createObject("HighestCombo", &gameOver->transform())->addComponent<engine::Text>();
        screen->Score = &s.createObject("Score", &gameOver->transform())->addComponent<engine::Text>();
        restartButton = &button(s, "Restart", gameOver, "Restart");
        restartButton->onClick.bindings.push_back({gameOver, "GameOverScreen", "RestartLevel", {}});
        screen->RestartAndResumeText = restartButton->gameObject().transform().child(0)->gameObject().getComponent<engine::Text>();
        menuButton = &button(s, "Menu", gameOver, "Menu");
        menuButton->onClick.bindings.push_back({gameOver, "GameOverScreen", "ReturnToMenu", {}});
        screen->DefaultButton = &restartButton->gameObject();

        hudObject = s.createObject("HUD");
        events = &hudObject->addComponent<engine::EventSystem>();
        if (withInputModule) hudObject->addComponent<engine::UiInputModule>();
        click = &hudObject->addComponent<engine::AudioSource>();
        click->playOnAwake = false;
        click->clip = clickClip.get();
        hud = &hudObject->addComponent<ButtonController>();
        engine::GameObject* panelParent = hudObject;
        if (withControls) {
            stick = s.createObject("MobileSingleStickControl", &hudObject->transform());
            stick->addComponent<engine::OnScreenStick>();
            panel = s.createObject("UniUI", &hudObject->transform());
            panelParent = panel;
        }
        for (const WeaponButton& w : kWeaponButtons) {
            engine::Button& b = button(s, w.name, panelParent, "");
            b.onClick.bindings.push_back({gunObject, "gunScript", "WeaponChange", engine::Value(w.kind)});
            hud->GunButtons.push_back(&b.gameObject());
        }
        engine::Button& granade = button(s, "Granade", panelParent, "");
        granade.onClick.bindings.push_back({gunObject, "gunScript", "WeaponChange", engine::Value("Granade")});
        hud->GranadeButtons = &granade.gameObject();
        pauseButton = &button(s, "Pause", panelParent, "II");
        pauseButton->onClick.bindings.push_back({hudObject, "ButtonController", "pause", {}});
        upgradeText = s.createObject("UpgradeText", &hudObject->transform());
        upgradeText->addComponent<engine::Text>();
        upgradeText->addComponent<engine::Animator>().controller = upgradeController.get();
        hud->UpgradeText = upgradeText;
        if (withRunHud) {
            runStats = &hudObject->addComponent<RunStats>();
            runStats->WaveText = s.createObject("Wave", &hudObject->transform());
            runStats->WaveText->addComponent<engine::Text>();
            runStats->KillsText = s.createObject("Kills", &hudObject->transform());
            runStats->KillsText->addComponent<engine::Text>();
            runStats->CreditsText = s.createObject("Credits", &hudObject->transform());
            runStats->CreditsText->addComponent<engine::Text>();
            engine::GameObject* banner = s.createObject("WaveBanner", &hudObject->transform());
            bannerText = &banner->addComponent<engine::Text>();
            bannerText->color = {1, 0.8f, 0.2f, 0.9f};
            waveBanner = &banner->addComponent<WaveBanner>();
            hint = s.createObject("ControlsHint", &hudObject->transform());
            hint->addComponent<ControlsHint>();
            engine::GameObject* summaryObject = s.createObject("RunSummary", &gameOver->transform());
            summaryText = &summaryObject->addComponent<engine::Text>();
            gameOver->addComponent<RunSummary>().Summary = summaryObject;
            engine::GameObject* edge = s.createObject("LowHealthEdge", &hudObject->transform());
            edgeImage = &edge->addComponent<engine::Image>();
            edgeImage->color = {0.8f, 0, 0, 0.4f};
            vignette = &hudObject->addComponent<LowHealthVignette>();
            vignette->Edges = {edge};
        }
    }

    void frame() { e.frame(kStep); }
    void run(float seconds) {
        const int n = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < n; ++i) frame();
    }
    /// Presses and releases a key before the next frame, which sees both edges, and runs that frame.
    void tap(int key, engine::KeySource source = engine::KeySource::Console) {
        engine::Input::get().pressKey(key, source);
        engine::Input::get().releaseKey(key, source);
        frame();
    }

    /// Selects a button and submits it with Enter, in a frame as a player would.
    void submit(engine::Button& b) {
        events->setSelected(&b.gameObject());
        tap(engine::Key::Return);
    }

    /// Gives the gun this ammunition and lets the HUD show it, as the gun does after each change.
    void ammo(int uzi, int shotgun, int barrel, int barrier, int mine, int rocket, int granade) {
        gun->Ammo_Uzi = uzi;
        gun->Ammo_Shotgun = shotgun;
        gun->Ammo_Barrel = barrel;
        gun->Ammo_Barrier = barrier;
        gun->Ammo_Mine = mine;
        gun->Ammo_Rocket = rocket;
        gun->Ammo_Granade = granade;
        hud->AmmoCountUpdate();
    }

    engine::Button& weaponButton(int i) { return *hud->GunButtons.at(static_cast<std::size_t>(i))->getComponent<engine::Button>(); }
    std::string countText(engine::GameObject* button) {
        return button->transform().child(0)->gameObject().getComponent<engine::Text>()->text;
    }

    std::vector<std::string> logLines() { return e.log().drain(); }
    static std::size_t countOf(const std::vector<std::string>& lines, const std::string& line) {
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }

    // Owned by the test and outliving the engine (which is declared after them).
    testsupport::TempFolder dataHome{"horde-hud"};
    testsupport::GameServiceDouble service;
    std::unique_ptr<engine::AnimatorController> characterController, upgradeController;
    std::unique_ptr<engine::AudioClip> clickClip;
    std::unique_ptr<engine::Gradient> colour;

    engine::Engine e;
    int builds = 0;
    engine::GameObject* character = nullptr;
    MainCharacterController* player = nullptr;
    engine::GameObject* gunObject = nullptr;
    gunScript* gun = nullptr;
    engine::GameObject* zombiePool = nullptr;
    ZombieSpawner* spawner = nullptr;
    engine::GameObject* gameOver = nullptr;
    GameOverScreen* screen = nullptr;
    engine::Button* restartButton = nullptr;
    engine::Button* menuButton = nullptr;
    engine::GameObject* hudObject = nullptr;
    engine::EventSystem* events = nullptr;
    engine::AudioSource* click = nullptr;
    ButtonController* hud = nullptr;
    engine::GameObject* stick = nullptr;
    engine::GameObject* panel = nullptr;
    engine::Button* pauseButton = nullptr;
    engine::GameObject* upgradeText = nullptr;
    RunStats* runStats = nullptr;
    WaveBanner* waveBanner = nullptr;
    engine::Text* bannerText = nullptr;
    engine::GameObject* hint = nullptr;
    engine::Text* summaryText = nullptr;
    engine::Image* edgeImage = nullptr;
    LowHealthVignette* vignette = nullptr;
};

}  // namespace hud_test
