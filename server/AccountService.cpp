/*
 * Answers the four account operations by turning the result of one shared check into the
 * protocol's fixed reply texts. `authenticate` goes from cheap to costly: database credentials and
 * field sizes, the limiter, the account read, the cache of recent verifications, and last the full
 * password hash. Most refusals go out with status 200 and differ by text; only a lockout uses 429.
 */
#include "server/AccountService.h"

#include <sodium.h>

#include <stdexcept>

namespace server {

namespace {

// `sodium_memcmp` reads the same number of bytes from both sides, so the sizes must be compared
// first.
bool sameSecret(std::string_view a, std::string_view b) {
    // The length may leak; the contents may not.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

constexpr const char* kError = "Error";

}  // namespace

AccountService::AccountService(ServerStore& store, PasswordHasher hasher, Settings settings, LoginLimiter::Limits limits)
    : store_(store), hasher_(hasher), settings_(std::move(settings)), limiter_(limits) {
    // With empty settings, a request that leaves both fields empty would match in `gameKnown`.
    if (settings_.databaseId.empty() || settings_.databasePass.empty())
        throw std::invalid_argument("the database identifier and password must be set");
}

bool AccountService::gameKnown(const Request& r) const {
    // Both compared always, so the time does not tell which one was wrong.
    const bool id = sameSecret(r.databaseId, settings_.databaseId);
    const bool pass = sameSecret(r.databasePass, settings_.databasePass);
    return id && pass;
}

bool AccountService::fieldsFit(const Request& r) const {
    // Limits are inclusive: with the default, a name of 128 bytes passes and one of 129 is
    // refused.
    if (r.user.empty() || r.user.size() > settings_.maxNameBytes) return false;
    if (r.user.find('\0') != std::string_view::npos) return false;  // no store keeps a NUL in a name
    if (r.pass.size() > settings_.maxPasswordBytes) return false;
    if (r.data && r.data->size() > settings_.maxDataBytes) return false;
    return true;
}

AccountService::Auth AccountService::authenticate(const Request& r) {
    std::optional<ServerStore::Account> account;
    return authenticate(r, account);
}

AccountService::Auth AccountService::authenticate(const Request& r, std::optional<ServerStore::Account>& account) {
    // Requests turned away here cost no store read and do not count as failed logins.
    if (!gameKnown(r) || !fieldsFit(r)) return Auth::Refused;
    // Asked before the account is read, so a locked caller causes no hashing, even with the right
    // password.
    if (limiter_.blockedFor(r.user, r.address).count() > 0) return Auth::Locked;
    account = store_.findAccount(r.user);
    if (!account) {
        // Unknown names count as failures too, so trying out names runs into the same limits as
        // trying out passwords.
        limiter_.failed(r.user, r.address);
        return Auth::NoAccount;
    }
    // The stored hash is part of the lookup, so a changed password misses the cache and takes the
    // full check below.
    if (cache_.verified(r.user, r.pass, account->passwordHash)) return Auth::Ok;
    if (!hasher_.verify(account->passwordHash, r.pass)) {
        limiter_.failed(r.user, r.address);
        return Auth::WrongPassword;
    }
    limiter_.succeeded(r.user);
    cache_.remember(r.user, r.pass, account->passwordHash);
    return Auth::Ok;
}

AccountService::Reply AccountService::registerUser(const Request& r) {
    if (!gameKnown(r) || !fieldsFit(r) || !r.data) return {200, kError};
    // Spares the costly hash when the name is already taken.
    if (store_.findAccount(r.user)) return {200, "UserError"};
    const std::string hash = hasher_.hash(r.pass);
    // The insert decides a race between two registrations of one name.
    if (!store_.createAccount(r.user, hash, *r.data)) return {200, "UserError"};
    // The login that usually follows can then skip the full hash.
    cache_.remember(r.user, r.pass, hash);
    return {200, "Success"};
}

AccountService::Reply AccountService::loginUser(const Request& r) {
    switch (authenticate(r)) {
        case Auth::Ok: return {200, "Success"};
        case Auth::NoAccount: return {200, "UserError"};
        case Auth::WrongPassword: return {200, "PassError"};
        case Auth::Locked: return {429, kError};
        case Auth::Refused: break;
    }
    // Reached for `Refused` only; the other results have returned above.
    return {200, kError};
}

AccountService::Reply AccountService::getUserData(const Request& r) {
    // The data comes from the same read as the password's hash: one read of the account per load.
    std::optional<ServerStore::Account> account;
    const Auth auth = authenticate(r, account);
    if (auth == Auth::Locked) return {429, kError};
    // Unlike `loginUser`, this gives one text for a missing account and a wrong password.
    if (auth != Auth::Ok || !account) return {200, kError};
    return {200, std::move(account->data)};
}

AccountService::Reply AccountService::setUserData(const Request& r) {
    if (!r.data) return {200, kError};
    const Auth auth = authenticate(r);
    if (auth == Auth::Locked) return {429, kError};
    if (auth != Auth::Ok) return {200, kError};
    return {200, store_.setData(r.user, *r.data) ? "Success" : kError};
}

}  // namespace server
