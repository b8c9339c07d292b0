#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server {

// Limits failed logins per account and per client address. Each key may fail `freeFailures` times; every
// failure after that locks the key for a back-off that doubles from `firstLockout` up to `longestLockout`.
// While either key of a request is locked the request is refused before any password is checked. A
// successful login clears the account's record; a record is forgotten `forgetAfter` past its last failure.
// Counters belong to one process and may be lost (a restart forgives). Thread-safe.
class LoginLimiter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    struct Limits {
        int accountFreeFailures = 5;                         ///< Failures an account may have before lockouts.
        int addressFreeFailures = 20;                        ///< Failures an address may have before lockouts.
        std::chrono::milliseconds firstLockout{1000};        ///< The first lockout [> 0].
        std::chrono::milliseconds longestLockout{15 * 60 * 1000};  ///< The cap of the doubling.
        std::chrono::milliseconds forgetAfter{30 * 60 * 1000};     ///< Quiet time after which a record goes.
        std::size_t maxRecords = 200000;                     ///< Bound on memory; the oldest half goes past it.
    };

    LoginLimiter();
    explicit LoginLimiter(Limits limits, Clock clock = {});

    /// How long the request for `account` from `address` must wait; zero when it may go ahead.
    std::chrono::milliseconds blockedFor(std::string_view account, std::string_view address);
    /// Records a failed login (unknown account or wrong password).
    void failed(std::string_view account, std::string_view address);
    /// Records a successful login: the account's failures are forgiven.
    void succeeded(std::string_view account);

private:
    struct Record {
        int failures = 0;
        std::chrono::steady_clock::time_point lockedUntil{};
        std::chrono::steady_clock::time_point lastFailure{};
    };
    void fail(std::unordered_map<std::string, Record>& map, std::string_view key, int freeFailures,
              std::chrono::steady_clock::time_point now);
    std::chrono::milliseconds wait(std::unordered_map<std::string, Record>& map, std::string_view key,
                                   std::chrono::steady_clock::time_point now);

    Limits limits_;
    Clock clock_;
    std::mutex mutex_;
    std::unordered_map<std::string, Record> accounts_;
    std::unordered_map<std::string, Record> addresses_;
};

}  // namespace server
