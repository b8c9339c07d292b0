// The preference store killed at random instants while it writes: every write it acknowledged is in the
// file afterwards, and the file passes SQLite's integrity check.
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "services/PreferenceStore.h"
#include "tests/support/KilledWriter.h"
#include "tests/support/TempFolder.h"

namespace {

std::string key(int trial, std::uint64_t i) { return "t" + std::to_string(trial) + "." + std::to_string(i); }

}  // namespace

TEST(PreferenceStoreCrash, EveryAcknowledgedWriteSurvivesAKillAtAnyInstant) {
    engine::Log::get().setEcho(false);
    testsupport::TempFolder dir("horde-prefs-kill");
    const auto file = dir / "preferences.sqlite3";
    { services::PreferenceStore created(file); }
    const testsupport::KillReport report = testsupport::runKillTrials(
        {},
        [&](int trial, std::uint64_t i) {
            static services::PreferenceStore* store = nullptr;   // one per child: made at its first write
            if (store == nullptr) store = new services::PreferenceStore(file);
            // Texts and integers alternate, so both kinds of record are in flight at some kill.
            return i % 2 == 0 ? store->setInt(key(trial, i), static_cast<std::int32_t>(i))
                              : store->setString(key(trial, i), std::string(100 + i % 500, 'x'));
        },
        [&](int trial, std::uint64_t acknowledged) {
            ASSERT_EQ(testsupport::integrityCheck(file.string()), "ok") << "after trial " << trial;
            services::PreferenceStore store(file);
            ASSERT_FALSE(store.inMemory());
            for (std::uint64_t i = 0; i < acknowledged; ++i) {
                ASSERT_TRUE(store.hasKey(key(trial, i))) << "trial " << trial << " lost acknowledged write " << i;
                if (i % 2 == 0) EXPECT_EQ(store.getInt(key(trial, i), -1), static_cast<std::int32_t>(i));
                else EXPECT_EQ(store.getString(key(trial, i)).size(), 100 + i % 500);
            }
        });
    std::printf("%d kills, %llu acknowledged writes, all present\n", report.trials,
                static_cast<unsigned long long>(report.acknowledged));
    EXPECT_EQ(report.trials, 200);
    EXPECT_GT(report.acknowledged, 0u);
    engine::Log::get().setEcho(true);
}
