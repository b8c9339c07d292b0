/*
 * Hashes and checks passwords with libsodium's argon2id string functions, new hashes at the cost
 * given to the constructor. Constructing a hasher initialises the library, which must happen
 * before hashing.
 */
#include "server/PasswordHasher.h"

#include <sodium.h>

#include <stdexcept>

namespace server {

namespace {
void initSodium() {
    // A second call returns 1, not an error, so any number of hashers may be built.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}
}  // namespace

PasswordHasher::PasswordHasher() : PasswordHasher(Cost{}) {}

PasswordHasher::PasswordHasher(Cost cost) : cost_(cost) { initSodium(); }

PasswordHasher::Cost PasswordHasher::minimum() {
    return Cost{crypto_pwhash_argon2id_OPSLIMIT_MIN, crypto_pwhash_argon2id_MEMLIMIT_MIN};
}

// Each call draws a new salt, so equal passwords give different texts; compare through verify, not
// by equality.
std::string PasswordHasher::hash(std::string_view password) const {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_argon2id_str(out, password.data(), password.size(), cost_.iterations, cost_.memoryBytes) != 0)
        throw std::runtime_error("password hash: out of memory");
    return out;
}

bool PasswordHasher::verify(std::string_view encoded, std::string_view password) const {
    // The library wants a NUL-terminated hash; an over-long text cannot be one of ours.
    if (encoded.empty() || encoded.size() >= crypto_pwhash_STRBYTES) return false;
    std::string text(encoded);
    // Cost and salt come from the text itself, so cost_ plays no part here.
    return crypto_pwhash_argon2id_str_verify(text.c_str(), password.data(), password.size()) == 0;
}

}  // namespace server
