// The local clock's date texts: written in the culture's short date and long time, read back only in
// the same culture, and the locale taken from the environment as desktop programs take it.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/platform/LocalClock.h"

using engine::LocalClock;
using engine::SettableClock;

namespace {

TEST(LocalClock, TextsReadBackInTheirOwnCultureOnly) {
    for (const char* locale : {"en_US", "de_DE", "fr_FR", "ja_JP"}) {
        SettableClock clock(0.0, locale, "Europe/Berlin");
        // The time is a whole second, so adding 450 ms still prints 10:00:07 and parses back to
        // this value, not to the later one.
        const double at = *clock.fromIso("2026-03-01T10:00:07");
        const std::string text = clock.format(at + 450.0);   // milliseconds are not kept
        ASSERT_FALSE(text.empty()) << locale;
        EXPECT_EQ(clock.parse(text), std::optional<double>(at)) << locale << ": " << text;
    }
    SettableClock us(0.0, "en_US", "Europe/Berlin");
    SettableClock de(0.0, "de_DE", "Europe/Berlin");
    const std::string german = de.format(*de.fromIso("2026-03-01T10:00:00"));
    EXPECT_EQ(german.substr(0, 10), "01.03.26, ");
    // A text can be parsed only with the locale that wrote it; a foreign text gives nullopt, not a
    // guessed date with day and month swapped.
    EXPECT_EQ(us.parse(german), std::nullopt);
    EXPECT_EQ(de.parse(us.format(*us.fromIso("2026-03-01T10:00:00"))), std::nullopt);
    EXPECT_EQ(us.parse(""), std::nullopt);
}

TEST(LocalClock, IsoTimesAreLocalToTheClocksZone) {
    SettableClock berlin(0.0, "en_US", "Europe/Berlin");
    SettableClock utc(0.0, "en_US", "UTC");
    // Berlin is at UTC+1 on 1 March, so 10:00 there is 09:00 UTC, and the same wall time comes
    // 3,600,000 ms later in UTC.
    EXPECT_EQ(*utc.fromIso("2026-03-01T10:00:00") - *berlin.fromIso("2026-03-01T10:00:00"), 3600.0 * 1000.0);
    EXPECT_EQ(*utc.fromIso("2026-03-01T10:00"), *utc.fromIso("2026-03-01T10:00:00"));
    // In turn: empty, no time, month 13, a 31 February that must not roll over into March, a zone
    // suffix, and another layout.
    for (const char* bad : {"", "2026-03-01", "2026-13-01T10:00:00", "2026-02-31T10:00:00", "2026-03-01T10:00:00Z",
                            "10:00 1 March"}) {
        EXPECT_EQ(utc.fromIso(bad), std::nullopt) << bad;
    }
    // An unknown zone fails in both directions instead of falling back to some other zone.
    SettableClock nowhere(0.0, "en_US", "Not/AZone");
    EXPECT_EQ(nowhere.fromIso("2026-03-01T10:00:00"), std::nullopt);
    EXPECT_EQ(nowhere.format(0.0), "");
}

TEST(LocalClock, LocaleComesFromTheEnvironment) {
    struct Case {
        const char* all;
        const char* time;
        const char* lang;
        const char* expected;
    };
    // LC_ALL wins over LC_TIME, which wins over LANG, and the part from the dot on is dropped. A C
    // locale, or none set at all, gives en_US_POSIX.
    const Case cases[] = {{nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
                          {nullptr, "fr_FR.UTF-8@euro", "de_DE.UTF-8", "fr_FR"},
                          {"en_GB.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", "en_GB"},
                          {nullptr, nullptr, "C.UTF-8", "en_US_POSIX"},
                          {nullptr, nullptr, nullptr, "en_US_POSIX"}};
    const char* names[] = {"LC_ALL", "LC_TIME", "LANG"};
    // The environment belongs to the whole process, so it is put back at the end. The values are
    // copied because later setenv calls may invalidate what getenv returned; an empty optional
    // means the variable was unset.
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i) {
        if (const char* v = std::getenv(names[i])) saved[i] = v;
    }
    for (const Case& c : cases) {
        const char* values[] = {c.all, c.time, c.lang};
        for (int i = 0; i < 3; ++i) {
            // A null has to remove the variable, or the previous case's value would still count.
            if (values[i]) setenv(names[i], values[i], 1); else unsetenv(names[i]);
        }
        EXPECT_EQ(LocalClock::environmentLocale(), c.expected);
    }
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) setenv(names[i], saved[i]->c_str(), 1); else unsetenv(names[i]);
    }
}

}  // namespace
