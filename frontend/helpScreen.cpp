/*
 * Runs a paged overlay from its start to its unloading. Start switches every page off and shows
 * the first; the paging operations then hide the current page, move the index and show the new
 * one, all through `showCurrent`. Leaving first moves the selection, then asks for the scene to be
 * unloaded.
 */
#include "frontend/helpScreen.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MalformedLevel.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Device.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Button.h"
#include "frontend/ScreenSelection.h"
#include "services/Deployment.h"
#include "services/PreferenceKeys.h"
#include "services/PreferenceStore.h"

void helpScreen::describe(engine::Schema<helpScreen>& s) {
    s.inherit<engine::Behaviour>();
    s.field("Pages", &helpScreen::Pages)
        .field("current", &helpScreen::current)
        .field("sceneName", &helpScreen::sceneName).required()
        .field("DefaultButton", &helpScreen::DefaultButton);
    s.op("next", &helpScreen::next).op("Previous", &helpScreen::Previous).op("Exit", &helpScreen::Exit)
        .op("RateUs", &helpScreen::RateUs);
}

void helpScreen::onStart() {
    screens::select(DefaultButton);
    // A finger works the screen on a touch device: no selection frame, and the pad keys reach nothing.
    if (!engine::Device::DoesNotHaveTouch()) screens::touchMode(gameObject());
    if (Pages.empty()) return;
    // The level may have saved several pages switched on, so all go off before the first is shown.
    for (engine::GameObject* page : Pages) {
        if (page) page->setActive(false);
    }
    current = 0;
    showCurrent(true);
}

bool helpScreen::showCurrent(bool shown) {
    // The negative test comes first because the cast would turn -1 into a huge index. An empty
    // reference counts as missing too.
    if (current < 0 || static_cast<std::size_t>(current) >= Pages.size() || !Pages[current]) {
        engine::malformedLevel(*this, "page " + std::to_string(current) + " is missing");
        return false;
    }
    Pages[current]->setActive(shown);
    return true;
}

void helpScreen::next() {
    if (Pages.empty()) return;
    showCurrent(false);
    // With three pages, 2 + 1 reaches the size and gives 0. A missing page is logged by
    // `showCurrent`, but the index still moves, so paging gets past it.
    current = static_cast<std::size_t>(current) + 1 >= Pages.size() ? 0 : current + 1;
    showCurrent(true);
}

void helpScreen::Previous() {
    if (Pages.empty()) return;
    showCurrent(false);
    // With three pages, 0 goes to 2. An empty list has already returned, so the result is never
    // -1.
    current = current <= 0 ? static_cast<int>(Pages.size()) - 1 : current - 1;
    showCurrent(true);
}

void helpScreen::Exit() {
    if (engine::Device::DoesNotHaveTouch() && !screens::selectNamed("Return")) screens::selectNamed("Shop");
    engine::Engine::current().scenes().unloadSceneAsync(sceneName);
}

void helpScreen::RateUs() {
    // The opener takes the address as one argument and only http or https, so a setting cannot run anything.
    std::string error;
    if (!engine::UrlOpener::current().open(services::Deployment::get().storeUrl, &error)) {
        engine::Log::get().warning("store page not opened: " + error);
    }
    services::PreferenceStore::instance().setInt(services::keys::HasRated, 1);
}
