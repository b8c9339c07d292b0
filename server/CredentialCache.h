#pragma once
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>

namespace server {

// Remembers, for a short time, that a name and password were verified against a stored hash, so that the
// get-data and set-data requests of a session do not each pay a full argon2id hash. Entries are keyed by a
// BLAKE2b digest under a random key made at start (never the password itself), together with the stored
// hash they were checked against, so a changed account never matches an old entry. The cache belongs to
// one process and may be lost at any time. Thread-safe.
class CredentialCache {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    /// `lifetime`: how long a verification counts [> 0]; `capacity`: most entries kept [>= 1].
    explicit CredentialCache(std::chrono::seconds lifetime = std::chrono::seconds(60), std::size_t capacity = 100000,
                             Clock clock = {});

    /// Whether `name` with `password` was verified against `storedHash` within the lifetime.
    bool verified(std::string_view name, std::string_view password, std::string_view storedHash);
    /// Records a successful verification.
    void remember(std::string_view name, std::string_view password, std::string_view storedHash);

private:
    using Digest = std::array<unsigned char, 32>;
    Digest digest(std::string_view name, std::string_view password, std::string_view storedHash) const;

    std::chrono::seconds lifetime_;
    std::size_t capacity_;
    Clock clock_;
    std::array<unsigned char, 32> key_{};
    std::mutex mutex_;
    std::map<Digest, std::chrono::steady_clock::time_point> expiry_;
};

}  // namespace server
