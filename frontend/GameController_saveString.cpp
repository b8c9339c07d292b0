// The unlock save string of GameController: the stored unlock keys as one text, sent to and read back
// from the account through the account screen's logged-in panel.
//
// Written: three sections joined by ':' (hair styles, costumes, levels), each one flag per item of its
// price list joined by ',', "1" where the item's unlock key is stored and "0" elsewhere ("1,0,1:0,1:1,1,0,0").
// Read more loosely: the first three ':' pieces are the sections, each cut at every ','; only an entry
// that is exactly "1" counts, at its position; later pieces are ignored.
#include "frontend/GameController.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "services/GameState.h"
#include "services/PreferenceKeys.h"

namespace {

constexpr const char* kLoggedIn = "LoggedIn";
constexpr const char* kDataInput = "DataInput";
constexpr const char* kDataOutput = "DataOutput";
constexpr const char* kSetDataButton = "SetDataButton";
constexpr const char* kGetDataButton = "GetDataButton";
constexpr float kPostLoadInterval = 1.0f;   // [seconds of game time]

void appendSection(std::string& out, std::string_view word, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ',';
        out += services::GameState::hasKey(services::keys::itemKey(word, static_cast<int>(i))) ? '1' : '0';
    }
}

/// The positions of the entries that are exactly "1" in one ','-separated section.
std::vector<int> flagged(std::string_view section) {
    std::vector<int> out;
    int index = 0;
    for (std::size_t start = 0;; ++index) {
        const std::size_t comma = section.find(',', start);
        const std::string_view entry = section.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (entry == "1") out.push_back(index);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

template <class T>
T* componentOn(const char* name) {
    engine::GameObject* o = engine::GameObject::find(name);
    return o ? o->getComponent<T>() : nullptr;
}

void storeUnlocks(const std::vector<int>& indexes, const char* logText, std::string_view word) {
    for (const int i : indexes) {
        engine::Log::get().info(logText + std::to_string(i));
        services::GameState::setInt(services::keys::itemKey(word, i), 0);
    }
}

}  // namespace

std::string GameController::saveString(std::size_t hairs, std::size_t costumes, std::size_t levels) {
    std::string out;
    appendSection(out, services::keys::HairPrefix, hairs);
    out += ':';
    appendSection(out, services::keys::CostumePrefix, costumes);
    out += ':';
    appendSection(out, services::keys::LevelPrefix, levels);
    return out;
}

bool GameController::readSaveString(std::string_view text, std::vector<int>& hairs, std::vector<int>& costumes,
                                    std::vector<int>& levels) {
    std::string_view sections[3];
    std::size_t start = 0;
    for (int s = 0; s < 3; ++s) {
        if (start > text.size()) return false;   // fewer than three pieces
        const std::size_t colon = text.find(':', start);
        sections[s] = text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        start = colon == std::string_view::npos ? text.size() + 1 : colon + 1;
    }
    hairs = flagged(sections[0]);
    costumes = flagged(sections[1]);
    levels = flagged(sections[2]);
    return true;
}

void GameController::StringCreate() {
    if (!engine::GameObject::find(kLoggedIn)) return;   // not logged in: nothing is sent
    const std::string text = saveString(HairsCost.size(), CharacterCostumesCost.size(), LevelCost.size());
    auto* input = componentOn<engine::InputField>(kDataInput);
    auto* save = componentOn<engine::Button>(kSetDataButton);
    if (!input || !save) {
        malformed(std::string("the account screen has no active ") + (input ? kSetDataButton : kDataInput));
        return;
    }
    input->setText(text);
    save->click();
}

void GameController::Restore() {
    if (!engine::GameObject::find(kLoggedIn)) return;
    auto* load = componentOn<engine::Button>(kGetDataButton);
    if (!load) {
        malformed(std::string("the account screen has no active ") + kGetDataButton);
        return;
    }
    load->click();
    invokeRepeating(&GameController::PostLoad, kPostLoadInterval, kPostLoadInterval);
}

void GameController::PostLoad() {
    // Not found while the load is pending or after it failed: the repeat goes on quietly.
    auto* output = componentOn<engine::InputField>(kDataOutput);
    if (!output) return;
    const std::string text = output->text();
    engine::Log::get().info("Data Loaded");
    if (text.empty()) return;
    std::vector<int> hairs, costumes, levels;
    // A new account's data text is "1": one section, nothing to apply yet.
    if (!readSaveString(text, hairs, costumes, levels)) return;
    // Only adds keys: a restore never locks what this machine has unlocked.
    storeUnlocks(hairs, "Unlocks Hair Style ", services::keys::HairPrefix);
    storeUnlocks(costumes, "Unlocks Costume ", services::keys::CostumePrefix);
    storeUnlocks(levels, "Unlocks Level ", services::keys::LevelPrefix);
    cancelInvoke();
}
