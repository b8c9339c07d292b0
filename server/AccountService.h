#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "server/CredentialCache.h"
#include "server/LoginLimiter.h"
#include "server/PasswordHasher.h"
#include "server/ServerStore.h"

namespace server {

// The account protocol without HTTP: the four operations with exactly the game's reply texts, and the
// credential check that the achievements and leaderboard calls share. Every request carries the game's
// database identifier and password, checked in constant time against the server's settings. Failed
// password checks count against the account and the client address (LoginLimiter); a verified password is
// remembered for a short time (CredentialCache) so that data requests skip the full hash. Thread-safe.
class AccountService {
public:
    struct Settings {
        std::string databaseId;          ///< The game's identifier at this service; never empty.
        std::string databasePass;        ///< The game's password at this service; never empty.
        std::size_t maxNameBytes = 128;  ///< Longest account name accepted [bytes].
        std::size_t maxPasswordBytes = 1024;  ///< Longest password accepted [bytes].
        std::size_t maxDataBytes = 64 * 1024;  ///< Longest data text accepted [bytes].
    };
    /// One request's form fields and where it came from; `data` is null for the calls that send none.
    struct Request {
        std::string_view databaseId, databasePass, user, pass;
        const std::string* data = nullptr;
        std::string_view address;
    };
    /// The reply text of the protocol and the HTTP status it goes out with.
    struct Reply {
        int status = 200;
        std::string text;
    };
    enum class Auth { Ok, NoAccount, WrongPassword, Locked, Refused };

    AccountService(ServerStore& store, PasswordHasher hasher, Settings settings, LoginLimiter::Limits limits = {});

    Reply registerUser(const Request& r);
    Reply loginUser(const Request& r);
    Reply getUserData(const Request& r);
    Reply setUserData(const Request& r);

    /// Checks the database credentials and the account's password, counting failures. `Refused`: bad
    /// database credentials or fields out of bounds.
    Auth authenticate(const Request& r);
    /// Whether the database identifier and password are the server's.
    bool gameKnown(const Request& r) const;

private:
    bool fieldsFit(const Request& r) const;
    /// `authenticate`, keeping the account it read in `account` (a data load answers from it).
    Auth authenticate(const Request& r, std::optional<ServerStore::Account>& account);

    ServerStore& store_;
    PasswordHasher hasher_;
    Settings settings_;
    LoginLimiter limiter_;
    CredentialCache cache_;
};

}  // namespace server
