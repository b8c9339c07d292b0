/*
 * Counts failed logins in two maps, by account and by address, and works out how long a key stays
 * locked. A login asks blockedFor before checking the password and reports failed or succeeded
 * afterwards. These three take the one mutex; wait and fail rely on it being held and must not
 * lock it again. Old records go lazily, on lookup or when a map is full.
 */
#include "server/LoginLimiter.h"

#include <algorithm>

namespace server {

using std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

LoginLimiter::LoginLimiter() : LoginLimiter(Limits{}) {}

LoginLimiter::LoginLimiter(Limits limits, Clock clock) : limits_(limits), clock_(std::move(clock)) {
    // Calling an empty std::function would throw, so no clock given means the real one.
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

milliseconds LoginLimiter::wait(std::unordered_map<std::string, Record>& map, std::string_view key, TimePoint now) {
    auto it = map.find(std::string(key));
    if (it == map.end()) return milliseconds(0);
    if (now - it->second.lastFailure >= limits_.forgetAfter) {
        map.erase(it);
        return milliseconds(0);
    }
    if (it->second.lockedUntil <= now) return milliseconds(0);
    // Rounds up: the cast would turn a remaining 0.4 ms into zero, which means go ahead.
    return std::chrono::duration_cast<milliseconds>(it->second.lockedUntil - now) + milliseconds(1);
}

milliseconds LoginLimiter::blockedFor(std::string_view account, std::string_view address) {
    const TimePoint now = clock_();
    std::lock_guard lock(mutex_);
    return std::max(wait(accounts_, account, now), wait(addresses_, address, now));
}

void LoginLimiter::fail(std::unordered_map<std::string, Record>& map, std::string_view key, int freeFailures,
                        TimePoint now) {
    if (map.size() >= limits_.maxRecords) {
        // Drop the records quiet for longest; live attackers keep theirs.
        std::vector<TimePoint> times;
        times.reserve(map.size());
        for (auto& [k, r] : map) times.push_back(r.lastFailure);
        auto mid = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
        std::nth_element(times.begin(), mid, times.end());
        const TimePoint cut = *mid;
        // With last failures at 1, 2, 3 and 4 the cut is 3, so only 4 stays; records tied with the
        // cut go too.
        std::erase_if(map, [&](const auto& kv) { return kv.second.lastFailure <= cut; });
    }
    Record& r = map[std::string(key)];
    // An expired record may still be here if wait has not looked the key up since.
    if (r.failures > 0 && now - r.lastFailure >= limits_.forgetAfter) r = Record{};
    ++r.failures;
    r.lastFailure = now;
    const int over = r.failures - freeFailures;
    if (over > 0) {
        milliseconds lockout = limits_.firstLockout;
        // By default the sixth failure of an account locks it for 1 s, the seventh for 2 s and the
        // tenth for 16 s. Stopping at the cap keeps the doubling from overflowing, however many
        // failures there are.
        for (int i = 1; i < over && lockout < limits_.longestLockout; ++i) lockout *= 2;
        r.lockedUntil = now + std::min(lockout, limits_.longestLockout);
    }
}

void LoginLimiter::failed(std::string_view account, std::string_view address) {
    const TimePoint now = clock_();
    std::lock_guard lock(mutex_);
    fail(accounts_, account, limits_.accountFreeFailures, now);
    fail(addresses_, address, limits_.addressFreeFailures, now);
}

// The address keeps its record, so one good login does not wipe out failures on other accounts.
void LoginLimiter::succeeded(std::string_view account) {
    std::lock_guard lock(mutex_);
    accounts_.erase(std::string(account));
}

}  // namespace server
