// The server's SQLite storage killed at random instants while it takes accounts and scores: every write it
// acknowledged is in the file afterwards, and the file passes SQLite's integrity check.
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "server/SqliteStore.h"
#include "tests/support/KilledWriter.h"
#include "tests/support/TempFolder.h"

namespace {

std::string player(int trial, std::uint64_t i) { return "p" + std::to_string(trial) + "." + std::to_string(i / 2); }

}  // namespace

TEST(SqliteStoreCrash, EveryAcknowledgedWriteSurvivesAKillAtAnyInstant) {
    testsupport::TempFolder dir("horde-server-kill");
    const auto file = dir / "horde.sqlite3";
    { server::SqliteStore created(file); }
    // Even records make an account, odd ones post its score: both tables are written at some kill.
    const testsupport::KillReport report = testsupport::runKillTrials(
        {},
        [&](int trial, std::uint64_t i) {
            static server::SqliteStore* store = nullptr;   // one per child: made at its first write
            if (store == nullptr) store = new server::SqliteStore(file);
            if (i % 2 == 0) return store->createAccount(player(trial, i), "hash", "data " + std::to_string(i));
            return store->postScore(player(trial, i), "Level1", static_cast<std::int64_t>(i), 1000);
        },
        [&](int trial, std::uint64_t acknowledged) {
            ASSERT_EQ(testsupport::integrityCheck(file.string()), "ok") << "after trial " << trial;
            server::SqliteStore store(file);
            for (std::uint64_t i = 0; i < acknowledged; ++i) {
                if (i % 2 == 0) {
                    const auto account = store.findAccount(player(trial, i));
                    ASSERT_TRUE(account) << "trial " << trial << " lost acknowledged account " << i;
                    EXPECT_EQ(account->data, "data " + std::to_string(i));
                } else {
                    const auto score = store.rankOf("Level1", player(trial, i));
                    ASSERT_TRUE(score) << "trial " << trial << " lost acknowledged score " << i;
                    EXPECT_EQ(score->score, static_cast<std::int64_t>(i));
                }
            }
        });
    std::printf("%d kills, %llu acknowledged writes, all present\n", report.trials,
                static_cast<unsigned long long>(report.acknowledged));
    EXPECT_EQ(report.trials, 200);
    EXPECT_GT(report.acknowledged, 0u);
}
