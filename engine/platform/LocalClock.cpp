#include "engine/platform/LocalClock.h"

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace engine {

namespace {

class MachineClock : public LocalClock {
public:
    double nowMs() override {
        using namespace std::chrono;
        return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    }
    std::string localeName() override { return environmentLocale(); }
    std::string timeZone() override { return {}; }
};

LocalClock* installed = nullptr;

std::unique_ptr<icu::TimeZone> zoneNamed(const std::string& id) {
    if (id.empty()) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
    // ICU answers an unknown identifier with its "Etc/Unknown" zone (GMT) rather than failing.
    if (*zone == icu::TimeZone::getUnknown()) return nullptr;
    return zone;
}

/// The culture's short date and long time, strict: a lenient reader takes foreign texts for wrong dates.
/// Making one costs about as much as a hundred reads, and the reward panel reads every frame, so the last
/// one made is kept until the locale or the zone changes. Null when either cannot be used.
icu::DateFormat* formatterOf(LocalClock& clock) {
    struct Cached {
        std::string locale, zone;
        std::unique_ptr<icu::DateFormat> format;
        bool made = false;
    };
    static Cached cached;
    std::string locale = clock.localeName();
    std::string zoneId = clock.timeZone();
    if (cached.made && cached.locale == locale && cached.zone == zoneId) return cached.format.get();
    cached = Cached{std::move(locale), std::move(zoneId), nullptr, true};
    std::unique_ptr<icu::TimeZone> zone = zoneNamed(cached.zone);
    const icu::Locale where(cached.locale.c_str());
    if (!zone || where.isBogus()) return nullptr;
    cached.format.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kShort, icu::DateFormat::kLong, where));
    if (!cached.format) return nullptr;
    cached.format->adoptTimeZone(zone.release());
    cached.format->setLenient(false);
    return cached.format.get();
}

std::string firstSet(std::initializer_list<const char*> names) {
    for (const char* n : names) {
        const char* v = std::getenv(n);
        if (v && *v) return v;
    }
    return {};
}

}  // namespace

std::string LocalClock::environmentLocale() {
    std::string name = firstSet({"LC_ALL", "LC_TIME", "LANG"});
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return "en_US_POSIX";
    return name;
}

std::string LocalClock::format(double ms) {
    icu::DateFormat* f = formatterOf(*this);
    if (!f) return {};
    icu::UnicodeString text;
    f->format(static_cast<UDate>(ms), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<double> LocalClock::parse(std::string_view text) {
    icu::DateFormat* f = formatterOf(*this);
    if (!f || text.empty()) return std::nullopt;
    const icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::ParsePosition pos(0);
    const UDate when = f->parse(u, pos);
    // Trailing words mean the text was not written in this form, even if its start reads as a date.
    if (pos.getErrorIndex() >= 0 || pos.getIndex() != u.length()) return std::nullopt;
    return static_cast<double>(when);
}

LocalClock& LocalClock::current() {
    static MachineClock machine;
    return installed ? *installed : machine;
}

void LocalClock::set(LocalClock* clock) { installed = clock; }

std::optional<double> SettableClock::fromIso(std::string_view text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    const std::string t(text);
    const int n = std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    if (n != 6 && !(n == 5 && std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d%c", &y, &mo, &d, &h, &mi, &tail) == 5))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return std::nullopt;
    std::unique_ptr<icu::TimeZone> zone = zoneNamed(zone_);
    if (!zone) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(zone.release(), icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return std::nullopt;
    cal->setLenient(false);
    cal->clear();
    cal->set(y, mo - 1, d, h, mi, s);
    const UDate when = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;   // 31 February and the like
    return static_cast<double>(when);
}

}  // namespace engine
