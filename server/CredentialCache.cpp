/*
 * Keeps a map from keyed digests to expiry times. After a successful check, remember stores an
 * entry; verified rebuilds the digest from the same inputs and looks it up. Expired entries leave
 * lazily, either when a lookup meets one or in a sweep once the map is full.
 */
#include "server/CredentialCache.h"

#include <sodium.h>

#include <stdexcept>

namespace server {

CredentialCache::CredentialCache(std::chrono::seconds lifetime, std::size_t capacity, Clock clock)
    : lifetime_(lifetime), capacity_(capacity == 0 ? 1 : capacity), clock_(std::move(clock)) {
    // Must come before the random key is drawn. A repeated call returns 1, which is no error,
    // hence the test for negative values.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
    randombytes_buf(key_.data(), key_.size());
}

CredentialCache::Digest CredentialCache::digest(std::string_view name, std::string_view password,
                                                std::string_view storedHash) const {
    crypto_generichash_state state;
    crypto_generichash_init(&state, key_.data(), key_.size(), 32);
    // Lengths first, so that no two different triples feed the same bytes.
    const std::uint64_t lengths[3] = {name.size(), password.size(), storedHash.size()};
    // Without the lengths, "ab" with "c" and "a" with "bc" would both feed "abc"; here 2, 1 and 1,
    // 2 tell them apart.
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(lengths), sizeof lengths);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(name.data()), name.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(password.data()), password.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(storedHash.data()), storedHash.size());
    Digest out{};
    crypto_generichash_final(&state, out.data(), out.size());
    return out;
}

bool CredentialCache::verified(std::string_view name, std::string_view password, std::string_view storedHash) {
    // Hashed before the lock is taken, so threads do not wait for each other's digests; the key
    // does not change after construction.
    const Digest key = digest(name, password, storedHash);
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    auto it = expiry_.find(key);
    if (it == expiry_.end()) return false;
    // The expiry instant itself no longer counts: with a lifetime of 60 s, an entry is refused
    // from exactly 60 s on.
    if (it->second <= now) {
        expiry_.erase(it);
        return false;
    }
    return true;
}

void CredentialCache::remember(std::string_view name, std::string_view password, std::string_view storedHash) {
    const Digest key = digest(name, password, storedHash);
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    if (expiry_.size() >= capacity_) {
        for (auto it = expiry_.begin(); it != expiry_.end();) it = it->second <= now ? expiry_.erase(it) : std::next(it);
        // Still full of live entries: forget them all rather than grow; they cost one hash each to regain.
        if (expiry_.size() >= capacity_) expiry_.clear();
    }
    // Remembering a known triple again renews its expiry.
    expiry_[key] = now + lifetime_;
}

}  // namespace server
