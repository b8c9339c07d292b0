#include "services/GameState.h"

#include "services/PreferenceStore.h"

namespace services {

// The store is looked up on every call rather than kept, so a store reopened elsewhere is followed at once.

bool GameState::hasKey(std::string_view key) { return PreferenceStore::instance().hasKey(key); }

std::int32_t GameState::getInt(std::string_view key, std::int32_t defaultValue) {
    return PreferenceStore::instance().getInt(key, defaultValue);
}

void GameState::setInt(std::string_view key, std::int32_t value) { PreferenceStore::instance().setInt(key, value); }

std::string GameState::getString(std::string_view key) { return PreferenceStore::instance().getString(key); }

void GameState::setString(std::string_view key, std::string_view text) {
    PreferenceStore::instance().setString(key, text);
}

std::uint64_t GameState::storeSerial() { return PreferenceStore::instance().serial(); }

}  // namespace services
