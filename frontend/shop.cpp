/*
 * Sets up the shop's selection at start, grants rewards through the wallet and unloads the scene
 * on exit.
 */
#include "frontend/shop.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Device.h"
#include "engine/ui/Button.h"
#include "frontend/ScreenSelection.h"
#include "frontend/_GLOBAL.h"

void shop::describe(engine::Schema<shop>& s) {
    s.inherit<engine::Behaviour>();
    s.field("DefaultStartButton", &shop::DefaultStartButton);
    s.op("Exit", &shop::Exit).op("PurchaseSuccsess", &shop::PurchaseSuccsess);
}

void shop::onStart() {
    if (engine::Device::DoesNotHaveTouch()) {
        screens::select(DefaultStartButton);
    } else {
        screens::touchMode(gameObject());
    }
}

void shop::Exit() {
    // The shop opens from the main panel ("Play") or from a purchase the balance did not cover ("Equip").
    if (engine::Device::DoesNotHaveTouch() && !screens::selectNamed("Play")) screens::selectNamed("Equip");
    // Requested after the selection has moved, so it does not rest on a button that leaves with
    // this scene.
    engine::Engine::current().scenes().unloadSceneAsync("Shop");
}

void shop::PurchaseSuccsess(int Reward) {
    // The wallet also stores the balance, so nothing is saved here: 25 on top of 100 leaves 125
    // stored.
    _GLOBAL::UPDATE_GAME_CREDITS(Reward);
    engine::Log::get().info("Rewarded " + std::to_string(Reward));
    screens::select(DefaultStartButton);
}
