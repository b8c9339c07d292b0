#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace services {

// The one door through which game code reads and writes its game-state keys (credits, chosen costume and
// hair, unlocks, kills, reward date, balance). It forwards every call unchanged to the process-wide
// `PreferenceStore`, so it shares the store's key space with the keys that go to the store directly
// ("hasRated", the login keys); keeping the door separate leaves one place to change how game state is
// kept without touching its callers. Main thread only.
class GameState {
public:
    GameState() = delete;

    /// Whether `key` holds a value of either kind.
    static bool hasKey(std::string_view key);
    /// The integer under `key`; `defaultValue` when the key is missing or holds a text.
    static std::int32_t getInt(std::string_view key, std::int32_t defaultValue = 0);
    /// Stores `value` under `key`, committed when it returns.
    static void setInt(std::string_view key, std::int32_t value);
    /// The text under `key`; "" when the key is missing or holds an integer.
    static std::string getString(std::string_view key);
    /// Stores `text` under `key`, committed when it returns.
    static void setString(std::string_view key, std::string_view text);
    /// The `serial` of the store the calls go to: it changes when the store is reopened.
    static std::uint64_t storeSerial();
};

}  // namespace services
