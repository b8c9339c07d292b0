// The credits wallet over a real preference store file.
#include "frontend/_GLOBAL.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "services/GameState.h"
#include "services/PreferenceKeys.h"
#include "services/PreferenceStore.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using services::GameState;
using services::PreferenceStore;
namespace keys = services::keys;

namespace {

class Wallet : public ::testing::Test {
protected:
    void SetUp() override {
        file = dir.asDataHome("prefs.sqlite3");
        _GLOBAL::GAME_CREDITS = 0;
        engine::Log::get().drain();
    }
    /// Closes the store and opens the same file again, as a new run of the game would.
    void restart() {
        PreferenceStore::reset(dir / "elsewhere.sqlite3");
        PreferenceStore::reset(file);
        _GLOBAL::GAME_CREDITS = 0;
    }
    testsupport::TempFolder dir{"horde-wallet"};
    fs::path file;
};

}  // namespace

TEST_F(Wallet, FirstLoadCreatesTheKeyWithZero) {
    _GLOBAL::GAME_CREDITS = 40;  // whatever the memory held, the store decides
    ASSERT_FALSE(GameState::hasKey(keys::GameCredits));
    _GLOBAL::LOAD_GAME_CREDITS();
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 0);
    EXPECT_TRUE(GameState::hasKey(keys::GameCredits));
    EXPECT_EQ(GameState::getInt(keys::GameCredits, -1), 0);
}

TEST_F(Wallet, EveryChangeLogsAndIsStored) {
    struct Step { std::int32_t credit; std::int32_t balance; };
    for (const Step& s : {Step{0, 0}, Step{25, 25}, Step{1, 26}, Step{-26, 0}}) {
        _GLOBAL::UPDATE_GAME_CREDITS(s.credit);
        EXPECT_EQ(_GLOBAL::GAME_CREDITS, s.balance) << "after " << s.credit;
        EXPECT_EQ(GameState::getInt(keys::GameCredits, -1), s.balance) << "the store follows memory";
        EXPECT_THAT(engine::Log::get().drain(),
                    ::testing::Contains("New GAME_CREDITS value " + std::to_string(s.balance)));
    }
}

TEST_F(Wallet, CreditsSurviveARestartOfTheStore) {
    _GLOBAL::LOAD_GAME_CREDITS();
    _GLOBAL::UPDATE_GAME_CREDITS(250);
    _GLOBAL::UPDATE_GAME_CREDITS(-60);
    restart();
    ASSERT_EQ(_GLOBAL::GAME_CREDITS, 0);
    _GLOBAL::LOAD_GAME_CREDITS();
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 190);
}

TEST_F(Wallet, TheFirstChangeBeforeAnyLoadStartsFromTheStoredBalance) {
    // A level started before any menu start: stored 500, one credit picked up.
    GameState::setInt(keys::GameCredits, 500);
    _GLOBAL::UPDATE_GAME_CREDITS(1);
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 501);
    EXPECT_EQ(GameState::getInt(keys::GameCredits), 501);
    EXPECT_THAT(engine::Log::get().drain(), ::testing::Contains("New GAME_CREDITS value 501"));
    _GLOBAL::UPDATE_GAME_CREDITS(1);
    EXPECT_EQ(GameState::getInt(keys::GameCredits), 502);

    // The menu start still loads, also after changes: the store decides.
    GameState::setInt(keys::GameCredits, 70);
    _GLOBAL::LOAD_GAME_CREDITS();
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 70);

    // Read once per store: the same file opened again by a new run is read again before its first change.
    restart();
    _GLOBAL::UPDATE_GAME_CREDITS(-20);
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 50);
    EXPECT_EQ(GameState::getInt(keys::GameCredits), 50);
}

TEST_F(Wallet, TheFirstChangeAgainstAStoreWithoutABalanceStartsFromMemory) {
    ASSERT_FALSE(GameState::hasKey(keys::GameCredits));
    _GLOBAL::UPDATE_GAME_CREDITS(1);
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, 1);
    EXPECT_EQ(GameState::getInt(keys::GameCredits, -1), 1);
}

TEST_F(Wallet, AStoredBalanceIsReadNotReplaced) {
    GameState::setInt(keys::GameCredits, -7);  // the wallet checks nothing, also not what it reads
    _GLOBAL::LOAD_GAME_CREDITS();
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, -7);
    EXPECT_EQ(GameState::getInt(keys::GameCredits), -7);
}

TEST_F(Wallet, TheBalanceStopsAtTheIntLimitsInsteadOfWrapping) {
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    _GLOBAL::GAME_CREDITS = max - 10;
    _GLOBAL::UPDATE_GAME_CREDITS(25);
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, max);
    EXPECT_EQ(GameState::getInt(keys::GameCredits), max);
    _GLOBAL::GAME_CREDITS = min + 1;
    _GLOBAL::UPDATE_GAME_CREDITS(-2);
    EXPECT_EQ(_GLOBAL::GAME_CREDITS, min);
}
