#pragma once
// The local date and time the game sees, and their text in the user's culture. By default it is the
// machine's clock, the locale the environment names (LC_ALL, else LC_TIME, else LANG) and the machine's
// time zone; tests and horde-sim put a `SettableClock` in its place, so nothing that reads the date
// sleeps or depends on the real clock. The texts are written and read by ICU, which stays inside this
// pair. Main thread only (the formatter of the last locale and zone is kept for all clocks).
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class LocalClock {
public:
    virtual ~LocalClock() = default;

    /// The current instant [milliseconds since 1970-01-01 00:00 UTC].
    virtual double nowMs() = 0;
    /// The culture's ICU locale name ("en_US", "de_DE"; "en_US_POSIX" for the C locale).
    virtual std::string localeName() = 0;
    /// The time zone's identifier ("Europe/Berlin"); empty for the machine's.
    virtual std::string timeZone() = 0;

    /// `ms` as the culture's general date-and-time text: short date followed by long time (seconds
    /// kept, milliseconds dropped). Empty when the locale or zone cannot be used.
    std::string format(double ms);
    /// The instant a text in that form stands for; none unless the whole text reads as one in this
    /// clock's culture (a text another culture wrote, or no date at all, gives none).
    std::optional<double> parse(std::string_view text);

    /// The clock given to `set`, else the machine's.
    static LocalClock& current();
    /// Makes `clock` (borrowed; it must outlive its use) the process-wide one; null puts the machine's back.
    static void set(LocalClock* clock);

    /// The locale the environment names, as an ICU name: the first set of LC_ALL, LC_TIME and LANG,
    /// without codeset or modifier ("de_DE.UTF-8@euro" gives "de_DE"); "C", "POSIX" or none give
    /// "en_US_POSIX".
    static std::string environmentLocale();
};

// A clock that shows whatever it was set to and moves only when told.
class SettableClock : public LocalClock {
public:
    explicit SettableClock(double ms = 0.0, std::string locale = "en_US", std::string zone = "UTC")
        : ms_(ms), locale_(std::move(locale)), zone_(std::move(zone)) {}

    double nowMs() override { return ms_; }
    std::string localeName() override { return locale_; }
    std::string timeZone() override { return zone_; }

    void setNowMs(double ms) { ms_ = ms; }
    /// Moves the clock by `seconds` [may be negative: a clock set back].
    void advance(double seconds) { ms_ += seconds * 1000.0; }
    void setLocale(std::string locale) { locale_ = std::move(locale); }
    void setTimeZone(std::string zone) { zone_ = std::move(zone); }

    /// The instant of an ISO 8601 local date and time ("2026-03-01T10:00:00", seconds optional) in this
    /// clock's zone; none when the text is not one.
    std::optional<double> fromIso(std::string_view text);

private:
    double ms_;
    std::string locale_;
    std::string zone_;
};

}  // namespace engine
