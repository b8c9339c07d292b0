#include "frontend/_GLOBAL.h"

#include <charconv>
#include <limits>
#include <string_view>

#include "engine/core/Log.h"
#include "services/GameState.h"
#include "services/PreferenceKeys.h"

void _GLOBAL::UPDATE_GAME_CREDITS(std::int32_t Credit) {
    const std::uint64_t store = services::GameState::storeSerial();
    if (readFrom_ != store) {
        if (services::GameState::hasKey(services::keys::GameCredits)) {
            GAME_CREDITS = services::GameState::getInt(services::keys::GameCredits);
        }
        readFrom_ = store;
    }
    // Widened so that a reward near the limit cannot wrap the balance to a large negative one.
    const std::int64_t sum = static_cast<std::int64_t>(GAME_CREDITS) + Credit;
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    GAME_CREDITS = static_cast<std::int32_t>(sum < lo ? lo : sum > hi ? hi : sum);
    // Written into the log's own line storage: a credit pickup is in-level work and builds no string.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, GAME_CREDITS).ptr;
    engine::Log::get().infoJoin({"New GAME_CREDITS value ", std::string_view(digits, static_cast<std::size_t>(end - digits))});
    services::GameState::setInt(services::keys::GameCredits, GAME_CREDITS);
}

void _GLOBAL::LOAD_GAME_CREDITS() {
    readFrom_ = services::GameState::storeSerial();
    if (services::GameState::hasKey(services::keys::GameCredits)) {
        GAME_CREDITS = services::GameState::getInt(services::keys::GameCredits);
        return;
    }
    services::GameState::setInt(services::keys::GameCredits, 0);
    GAME_CREDITS = 0;
}
