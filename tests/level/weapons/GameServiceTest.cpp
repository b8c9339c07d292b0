// The offline achievements and leaderboard service over the preference store's database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "services/GameService.h"
#include "services/PreferenceStore.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using services::GameService;
using services::OfflineGameService;
using services::PreferenceStore;

namespace {

// Gives each test a data folder of its own, with the preference store's database inside it. The
// service keeps its records in that same database, so the tests write through the service, switch
// or reopen the file with PreferenceStore::reset, and read back through either side. The path in
// file is what reset needs to come back to the first database.
class OfflineService : public ::testing::Test {
protected:
    void SetUp() override { file = dir.asDataHome("horde/preferences.sqlite3"); }
    testsupport::TempFolder dir{"horde-gameservice"};
    fs::path file;
};

}  // namespace

TEST_F(OfflineService, RecordsAchievementsOnceAndTheBestScore) {
    OfflineGameService s;
    EXPECT_FALSE(s.isUnlocked(services::achievement::AllWeaponsUnlocked));
    // No score is told apart from a score of 0.
    EXPECT_EQ(s.bestScore(services::leaderboard::WorldLeaderBoard), std::nullopt);

    s.UnlockAchievement(services::achievement::AllWeaponsUnlocked);
    // Repeating an unlock must be harmless.
    s.UnlockAchievement(services::achievement::AllWeaponsUnlocked);
    EXPECT_TRUE(s.isUnlocked(services::achievement::AllWeaponsUnlocked));
    EXPECT_FALSE(s.isUnlocked(services::achievement::Freebee));

    // A score is the game's 32-bit score sign-extended: a negative one is a score like any other.
    for (std::int64_t score : {-5, -7, 120, 40, 300, 299}) s.PostScore(services::leaderboard::WorldLeaderBoard, score);
    // The highest score stays, not the latest: 120 beats the negative ones, 40 is passed over, 300
    // takes the lead and the final 299 changes nothing.
    EXPECT_EQ(s.bestScore(services::leaderboard::WorldLeaderBoard), 300);
    // Scores are kept per board.
    EXPECT_EQ(s.bestScore("OtherBoard"), std::nullopt);
    EXPECT_FALSE(s.IsPlayerSignedIn()) << "no one is signed in to an outside service";
}

TEST_F(OfflineService, RecordsSurviveAReopenBesideThePreferences) {
    {
        OfflineGameService s;
        // An ordinary preference goes into the same file, to show that the two kinds of record
        // live side by side.
        PreferenceStore::instance().setInt("GAME_CREDITS", 42);
        s.UnlockAchievement(services::achievement::DressUp);
        s.PostScore(services::leaderboard::WorldLeaderBoard, 1234);
    }
    // Reopens the same file, so the checks below read what was stored and not what the first
    // service held.
    PreferenceStore::reset(file);
    OfflineGameService again;
    EXPECT_TRUE(again.isUnlocked(services::achievement::DressUp));
    EXPECT_EQ(again.bestScore(services::leaderboard::WorldLeaderBoard), 1234);
    // The store accepts its file with the extra tables in it: nothing was moved aside.
    EXPECT_FALSE(PreferenceStore::instance().inMemory());
    EXPECT_EQ(PreferenceStore::instance().getInt("GAME_CREDITS"), 42);
    // A file set aside as damaged would be known by this word in its name.
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
}

// One service object lives through resets of the store (tests and account switches make them): each
// call works on the store open at that moment, never on the one that was closed.
TEST_F(OfflineService, OneServiceFollowsTheStoreThroughResets) {
    OfflineGameService s;
    s.UnlockAchievement(services::achievement::DressUp);
    PreferenceStore::reset(dir / "other.sqlite3");
    EXPECT_FALSE(s.isUnlocked(services::achievement::DressUp)) << "the new file has no records";
    // Writing straight after the switch shows that the tables are made ready in the new file too.
    s.PostScore(services::leaderboard::WorldLeaderBoard, 7);
    EXPECT_EQ(s.bestScore(services::leaderboard::WorldLeaderBoard), 7);
    PreferenceStore::reset(file);
    EXPECT_TRUE(s.isUnlocked(services::achievement::DressUp)) << "the first file kept its record";
    // The 7 went to the other file alone.
    EXPECT_EQ(s.bestScore(services::leaderboard::WorldLeaderBoard), std::nullopt);
}

TEST_F(OfflineService, IdentifiersAreDataNotSql) {
    OfflineGameService s;
    // Pasted into a statement, this would end the quoted text and drop the preferences table.
    const std::string odd = "x'); DROP TABLE preferences; --";
    s.UnlockAchievement(odd);
    EXPECT_TRUE(s.isUnlocked(odd));
    // A preference can still be written and read, so the table is there.
    PreferenceStore::instance().setInt("ZombiesKilled", 3);
    EXPECT_EQ(PreferenceStore::instance().getInt("ZombiesKilled"), 3);
}

TEST(GameServiceChoice, ASetServiceTakesOverAndNullRestoresTheOfflineOne) {
    // Its signed-in answer is the opposite of the offline service's, so the reply itself tells
    // which one was asked.
    struct Counting : GameService {
        int unlocks = 0;
        void UnlockAchievement(std::string_view) override { ++unlocks; }
        void PostScore(std::string_view, std::int64_t) override {}
        bool IsPlayerSignedIn() override { return true; }
    } counting;
    EXPECT_NE(dynamic_cast<OfflineGameService*>(&GameService::get()), nullptr);
    GameService::set(&counting);
    GameService::get().UnlockAchievement(services::achievement::Freebee);
    EXPECT_EQ(counting.unlocks, 1);
    EXPECT_TRUE(GameService::get().IsPlayerSignedIn());
    // Needed for later tests as well: counting is local, and the global choice must not outlive
    // it.
    GameService::set(nullptr);
    EXPECT_NE(dynamic_cast<OfflineGameService*>(&GameService::get()), nullptr);
}
